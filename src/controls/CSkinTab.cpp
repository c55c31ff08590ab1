/*
 * Implements a strip of equal-width tabs, each with three pictures and an optional page widget,
 * where only the selected tab's page is visible. TabRect lays the tabs out from the leading side,
 * and TabAt maps a point back to an index by testing each rectangle, which drives hover, clicks
 * and tool tips. ClickTab selects a tab and emits tabSelected, while SetSelectedIndex selects
 * without emitting. The hover picture takes precedence over the selected one.
 */
#include "controls/CSkinTab.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "controls/CImageEx.h"
#include "controls/Mirroring.h"
#include "controls/ControlAccessible.h"

CSkinTab::CSkinTab(QWidget* parent, int id) : QWidget(parent), id_(id) {
  InstallControlAccessibility();
  setMouseTracking(true);
  // The whole strip reacts to the pointer, not only its first tab.
  setCursor(Qt::PointingHandCursor);
}

void CSkinTab::AddItem(const QString& normalPath, const QString& hoverPath,
                       const QString& selectedPath, QWidget* page) {
  items_.push_back({page, LoadImageOrEmpty(normalPath), LoadImageOrEmpty(hoverPath), LoadImageOrEmpty(selectedPath), {}});
  update();
}

void CSkinTab::SetSelectedIndex(int index) {
  // The index is not checked; one outside the range leaves every page hidden.
  selectedIndex_ = index;
  ShowPages();
  update();
}

void CSkinTab::ClickTab(int index) {
  if (index < 0 || index >= Count()) return;
  selectedIndex_ = index;
  ShowPages();
  emit tabSelected(index);
  update();
}

void CSkinTab::SetItemName(int index, const QString& name) {
  if (index >= 0 && index < Count()) items_[index].name = name;
}

QString CSkinTab::ItemName(int index) const { return index >= 0 && index < Count() ? items_[index].name : QString(); }

bool CSkinTab::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString name = ItemName(TabAt(help->pos()));
    if (name.isEmpty()) {
      QToolTip::hideText();
      // With no name under the pointer, any shown tip is hidden, and true is still returned so
      // QWidget shows nothing of its own.
      event->ignore();
    } else {
      // Passing the tab's rect keeps the tip up while the pointer stays within that tab.
      QToolTip::showText(help->globalPos(), name, this, TabRect(TabAt(help->pos())));
    }
    return true;
  }
  return QWidget::event(event);
}

void CSkinTab::ShowPages() {
  for (int i = 0; i < Count(); ++i)
    if (items_[i].page) items_[i].page->setVisible(i == selectedIndex_);
}

QSize CSkinTab::HeaderSize() const {
  // The width is divided evenly: 100 pixels over 3 tabs gives 33 each, and the remaining pixel
  // belongs to no tab.
  return Count() > 0 ? QSize(width() / Count(), height()) : QSize(0, height());
}

QRect CSkinTab::TabRect(int index) const {
  if (Count() == 0) return {};
  const int tabWidth = width() / Count();
  // The first tab leads: on the right of a right-to-left strip.
  return VisualRect(this, QRect(index * tabWidth, 0, tabWidth, height()));
}

QRect CSkinTab::PictureRect(int index) const {
  const QRect tab = TabRect(index);
  // Centres an iconSize_ square both in the tab and in the strip's height.
  return QRect(tab.width() / 2 + tab.left() - iconSize_ / 2, (height() - iconSize_) / 2, iconSize_,
               iconSize_);
}

int CSkinTab::TabAt(const QPoint& point) const {
  for (int i = 0; i < Count(); ++i)
    if (TabRect(i).contains(point)) return i;
  return -1;
}

void CSkinTab::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (background_.IsLoaded()) background_.DrawStretched(painter, 10, 50, false, rect());
  for (int i = 0; i < Count(); ++i) {
    const Item& item = items_[i];
    const QImage& picture =
        i == hoverIndex_ ? item.hover : (i == selectedIndex_ ? item.selected : item.normal);
    if (!picture.isNull() && iconSize_ > 0) painter.drawImage(PictureRect(i), picture);
  }
}

void CSkinTab::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int hit = TabAt(event->position().toPoint());
  // A press outside every tab keeps the selection and only repaints.
  if (hit >= 0)
    ClickTab(hit);
  else
    update();
}

void CSkinTab::SetHover(int index) {
  // Repaints only when the hovered tab changes.
  if (index == hoverIndex_) return;
  hoverIndex_ = index;
  update();
}

void CSkinTab::mouseMoveEvent(QMouseEvent* event) { SetHover(TabAt(event->position().toPoint())); }

// Leaving the strip clears the hover.
void CSkinTab::leaveEvent(QEvent*) { SetHover(-1); }
