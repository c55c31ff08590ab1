/*
 * Draws a settings tree whose rows are painted entirely in paintEvent. First comes a gradient
 * backdrop. Then each visible row is drawn from the top item down: the current row is filled in
 * the skin colour, a hovered leaf in the hover colour, and roots and parents use a bold font.
 * Insert stores the tag in the item's user role and the text colour in colors_, keyed by item
 * pointer. Mouse moves and leaving the widget update hovered_ through SetHovered.
 */
#include "settings/CTreeCtrlSetting.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/FramedControls.h"
#include "controls/TreeItemText.h"
#include "controls/UiMetrics.h"

namespace {
constexpr int kRowHeight = 24;
constexpr int kTextInset = 6;
}  // namespace

CTreeCtrlSetting::CTreeCtrlSetting(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("SettingsTree"));
  setHeaderHidden(true);
  setColumnCount(1);
  setMouseTracking(true);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setIndentation(16);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformRowHeights(true);
  // Rows are painted here; the view's own background erase would flicker.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // The style-sheet height makes visualItemRect in paintEvent return rows kRowHeight pixels tall.
  setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(kRowHeight));
}

QTreeWidgetItem* CTreeCtrlSetting::Insert(const QString& label, QTreeWidgetItem* parent, int tag,
                                          const QColor& textColor) {
  auto* item = new QTreeWidgetItem();
  // The stored text is built by MakeTreeItemText; LabelOf reverses it with NameOfTreeItemText, so
  // only the label is painted.
  item->setText(0, QString::fromStdString(MakeTreeItemText(label.toStdString())));
  item->setData(0, Qt::UserRole, tag);
  if (parent)
    parent->addChild(item);
  else
    addTopLevelItem(item);
  // Keyed by pointer; paintEvent paints an item without an entry in black.
  colors_[item] = textColor;
  return item;
}

QString CTreeCtrlSetting::LabelOf(const QTreeWidgetItem* item) {
  // A null item yields an empty string.
  return item ? QString::fromStdString(NameOfTreeItemText(item->text(0).toStdString())) : QString();
}

void CTreeCtrlSetting::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  FillGradient(painter, viewport()->rect(), GradientTop(), GradientBottom());
  const int bottom = viewport()->height();
  // itemAt(0, 0) is the topmost visible row, and itemBelow walks visible rows in display order.
  for (QTreeWidgetItem* item = itemAt(0, 0); item; item = itemBelow(item)) {
    const QRect visual = visualItemRect(item);
    // Rows starting at or below the viewport's bottom are not drawn.
    if (visual.top() >= bottom) break;
    const QRect row(0, visual.top(), viewport()->width(), visual.height());
    // Top-level items are always bold, even with no children.
    const bool bold = item->parent() == nullptr || item->childCount() > 0;
    // The current-row fill wins over hover, and a hovered item with children gets no fill.
    if (item == currentItem())
      painter.fillRect(row, SkinQColor());
    else if (item == hovered_ && item->childCount() == 0)
      painter.fillRect(row, HoverColor());
    painter.setFont(bold ? MakeUiFont(13, 700) : MakeUiFont(12));
    auto color = colors_.find(item);
    painter.setPen(color != colors_.end() ? color->second : QColor(Qt::black));
    // The item's own rectangle, mirrored by the view for right-to-left texts.
    const QRect textRect = visual.adjusted(kTextInset, 0, -kTextInset, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, LabelOf(item));
  }
}

void CTreeCtrlSetting::mouseMoveEvent(QMouseEvent* event) {
  SetHovered(itemAt(event->position().toPoint()));
  // The base call keeps the view's own mouse handling.
  QTreeWidget::mouseMoveEvent(event);
}

void CTreeCtrlSetting::leaveEvent(QEvent* event) {
  SetHovered(nullptr);
  QTreeWidget::leaveEvent(event);
}

void CTreeCtrlSetting::SetHovered(QTreeWidgetItem* item) {
  // Moves within the same row cause no repaint.
  if (item == hovered_) return;
  hovered_ = item;
  viewport()->update();
}
