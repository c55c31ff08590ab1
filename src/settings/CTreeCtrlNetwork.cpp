/*
 * Keeps one top-level item per network, with the SSID, signal, status, mode and encryption in data
 * roles, and paints the rows itself instead of using the base drawing. Each visible row gets the
 * selection or hover colour, the signal icon chosen by SignalIconIndex, and the label read back
 * through LabelOf. Mouse moves and leaving the list update hovered_ and repaint only when it
 * changes; Reset clears hovered_ before clear() so that no deleted item stays referenced.
 */
#include "settings/CTreeCtrlNetwork.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "controls/TreeItemText.h"
#include "controls/UiMetrics.h"

namespace {
// The roles start at Qt::UserRole, so they do not collide with Qt's own roles.
enum Role { kSsidRole = Qt::UserRole, kSignalRole, kStatusRole, kModeRole, kEncryptionRole };
constexpr int kTextGap = 4;
const QColor kHoverColor(96, 164, 200);

// Magenta marks the icons' transparent pixels.
QImage WithMagentaTransparent(const QImage& source) {
  // Converted to ARGB32 so that a pixel can become fully transparent (value 0); the magenta test
  // ignores the alpha byte.
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0xffffff) == 0xff00ff) line[x] = 0;
  }
  return image;
}
}  // namespace

CTreeCtrlNetwork::CTreeCtrlNetwork(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("tree%1").arg(kId));
  setHeaderHidden(true);
  setColumnCount(1);
  setMouseTracking(true);
  setRootIsDecorated(false);
  setIndentation(0);
  setUniformRowHeights(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(kRowHeight));
  // Files 0 to 4; a missing file leaves a null image, and paintEvent skips null icons.
  for (size_t i = 0; i < icons_.size(); ++i) {
    QImage image(ResourcePath(QStringLiteral("icon_wifisetting_signal_%1.png").arg(i)));
    if (!image.isNull()) icons_[i] = WithMagentaTransparent(image);
  }
}

void CTreeCtrlNetwork::Reset() {
  hovered_ = nullptr;
  clear();
}

QTreeWidgetItem* CTreeCtrlNetwork::Add(const QString& label, const WifiApEntry& entry, bool first) {
  auto* item = new QTreeWidgetItem();
  // The shown text goes through MakeTreeItemText and is read back through NameOfTreeItemText in
  // LabelOf.
  item->setText(0, QString::fromStdString(MakeTreeItemText(label.toStdString())));
  // Stored as raw bytes, so an SSID that is not valid UTF-8 comes back unchanged for joining.
  item->setData(0, kSsidRole, QByteArray::fromStdString(entry.ssid));
  item->setData(0, kSignalRole, int(entry.signal));
  item->setData(0, kStatusRole, int(entry.status));
  item->setData(0, kModeRole, int(entry.mode));
  item->setData(0, kEncryptionRole, int(entry.encryption));
  if (first)
    insertTopLevelItem(0, item);
  else
    addTopLevelItem(item);
  return item;
}

QString CTreeCtrlNetwork::LabelOf(const QTreeWidgetItem* item) {
  return item ? QString::fromStdString(NameOfTreeItemText(item->text(0).toStdString())) : QString();
}

std::string CTreeCtrlNetwork::SsidOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kSsidRole).toByteArray().toStdString() : std::string();
}

// A null item gives 0, and so does an item without that role.
int CTreeCtrlNetwork::StatusOf(const QTreeWidgetItem* item) { return item ? item->data(0, kStatusRole).toInt() : 0; }
int CTreeCtrlNetwork::SignalOf(const QTreeWidgetItem* item) { return item ? item->data(0, kSignalRole).toInt() : 0; }

int CTreeCtrlNetwork::SignalIconIndex(uint8_t signal) {
  // For example, 200 reads as -56 and gives 4; 0 gives 0, 25 gives 1, 26 gives 2, 50 gives 3, and
  // 75 to 127 give 4.
  const int value = int(int8_t(signal));
  if (value < 0) return 4;
  if (value == 0) return 0;
  if (value <= 25) return 1;
  if (value <= 49) return 2;
  if (value <= 74) return 3;
  return 4;
}

void CTreeCtrlNetwork::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  const int bottom = viewport()->height();
  painter.setFont(MakeUiFont(13));
  // Walks down from the top visible row and stops at the first row that starts below the viewport.
  for (QTreeWidgetItem* item = itemAt(0, 0); item; item = itemBelow(item)) {
    const QRect visual = visualItemRect(item);
    if (visual.top() >= bottom) break;
    const QRect row(0, visual.top(), viewport()->width(), visual.height());
    // The current item's colour wins over hover when both apply to the same row.
    if (item == currentItem())
      painter.fillRect(row, SkinQColor());
    else if (item == hovered_)
      painter.fillRect(row, kHoverColor);
    // Icon and text keep their order but start from the right for right-to-left texts.
    const QRect iconRect =
        QStyle::visualRect(layoutDirection(), row,
                           QRect(row.left() + 2, row.top() + (row.height() - kIconSize) / 2, kIconSize, kIconSize));
    const QImage& icon = icons_[size_t(SignalIconIndex(uint8_t(SignalOf(item))))];
    if (!icon.isNull()) painter.drawImage(iconRect, icon);
    const QRect textRect = QStyle::visualRect(
        layoutDirection(), row, QRect(row.left() + 2 + kIconSize + kTextGap, row.top(),
                                      row.width() - kIconSize - kTextGap - 4, row.height()));
    painter.setPen(Qt::black);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, LabelOf(item));
  }
}

void CTreeCtrlNetwork::mouseMoveEvent(QMouseEvent* event) {
  // The base handler still runs after this, so selection and tracking behave as usual.
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  if (item != hovered_) {
    hovered_ = item;
    viewport()->update();
  }
  QTreeWidget::mouseMoveEvent(event);
}

void CTreeCtrlNetwork::leaveEvent(QEvent* event) {
  if (hovered_) {
    hovered_ = nullptr;
    viewport()->update();
  }
  QTreeWidget::leaveEvent(event);
}
