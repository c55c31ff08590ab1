#pragma once
// The settings window's tree of setting names, drawn by itself: a blue
// gradient, the selected row in the skin colour, the leaf row under the
// mouse in a lighter blue, bold roots.  Item texts carry the label, the
// marker and blanks (so the whole row is hit-sensitive); the label is what
// precedes the marker.
//
// Threads: user-interface thread only.
#include <QColor>
#include <QTreeWidget>
#include <map>

class CTreeCtrlSetting : public QTreeWidget {
  Q_OBJECT
 public:
  static constexpr int kId = 1029;
  static QColor GradientTop() { return QColor(156, 189, 232); }
  static QColor GradientBottom() { return QColor(238, 245, 255); }
  static QColor HoverColor() { return QColor(96, 164, 200); }

  explicit CTreeCtrlSetting(QWidget* parent = nullptr);

  // Appends after the last item of parent (null: a root).  `tag` is kept in
  // the item's user data for the owner.
  QTreeWidgetItem* Insert(const QString& label, QTreeWidgetItem* parent, int tag,
                          const QColor& textColor = Qt::black);
  static QString LabelOf(const QTreeWidgetItem* item);
  QTreeWidgetItem* HoveredItem() const { return hovered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void SetHovered(QTreeWidgetItem* item);

  std::map<const QTreeWidgetItem*, QColor> colors_;
  QTreeWidgetItem* hovered_ = nullptr;
};
