/*
 * Mirrors left-to-right rectangles across a parent's width for right-to-left layout. PlaceWidget
 * stores the given rectangle in a dynamic property on the widget, makes sure the parent has one
 * MirrorKeeper, and sets the geometry through VisualRect. The keeper is an event filter on the
 * parent: it applies each stored rectangle to the children again when the direction changes, or
 * when the parent is resized while right to left. LayoutGeometry reads the stored rectangle back.
 */
#include "controls/Mirroring.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace {

// The property holding a widget's left-to-right rectangle.
constexpr char kLayoutRectProperty[] = "ravikLayoutRect";

// Watches one parent and places its children again when its width or its
// direction changes.  In left-to-right a resize moves nothing, so windows
// that also move children themselves keep working unchanged.
class MirrorKeeper : public QObject {
 public:
  explicit MirrorKeeper(QWidget* parent) : QObject(parent), parent_(parent) {
    setObjectName(QStringLiteral("ravikMirrorKeeper"));
    parent->installEventFilter(this);
  }

  // The keeper is looked up by object name among direct children, so any number of placed siblings
  // share one keeper, and each event places them again only once.
  static void Ensure(QWidget* parent) {
    if (!parent->findChild<MirrorKeeper*>(QStringLiteral("ravikMirrorKeeper"), Qt::FindDirectChildrenOnly))
      new MirrorKeeper(parent);  // owned by the parent
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Any direction change places the children again, so returning to left to right restores the
    // unmirrored rectangles. A resize matters only in right to left, where the mirrored x depends
    // on the width.
    if (watched == parent_ &&
        (event->type() == QEvent::LayoutDirectionChange ||
         (event->type() == QEvent::Resize && parent_->layoutDirection() == Qt::RightToLeft))) {
      for (QObject* child : parent_->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow()) continue;
        const QVariant rect = widget->property(kLayoutRectProperty);
        if (rect.isValid()) widget->setGeometry(VisualRect(parent_, rect.toRect()));
      }
    }
    // Returning false lets the parent handle the event as well.
    return false;
  }

 private:
  QWidget* parent_;
};

}  // namespace

QRect MirroredRect(const QRect& r, int parentWidth) {
  // Example: x 10 and width 30 in a parent 200 wide give x 160 (200 - 10 - 30); mirroring again
  // gives 10.
  return QRect(parentWidth - r.x() - r.width(), r.y(), r.width(), r.height());
}

QRect VisualRect(Qt::LayoutDirection direction, int parentWidth, const QRect& r) {
  return direction == Qt::RightToLeft ? MirroredRect(r, parentWidth) : r;
}

QRect VisualRect(const QWidget* parent, const QRect& r) {
  if (!parent) return r;
  return VisualRect(parent->layoutDirection(), parent->width(), r);
}

QRect VisualRectWithin(Qt::LayoutDirection direction, const QRect& area, const QRect& r) {
  if (direction != Qt::RightToLeft) return r;
  return MirroredRect(r.translated(-area.left(), 0), area.width()).translated(area.left(), 0);
}

void PlaceWidget(QWidget* widget, const QRect& layoutRect) {
  widget->setProperty(kLayoutRectProperty, layoutRect);
  QWidget* parent = widget->isWindow() ? nullptr : widget->parentWidget();
  if (parent) MirrorKeeper::Ensure(parent);
  widget->setGeometry(VisualRect(parent, layoutRect));
}

void MoveWidget(QWidget* widget, const QPoint& layoutTopLeft) {
  PlaceWidget(widget, QRect(layoutTopLeft, widget->size()));
}

QRect LayoutGeometry(const QWidget* widget) {
  const QVariant rect = widget->property(kLayoutRectProperty);
  if (rect.isValid()) return rect.toRect();
  const QWidget* parent = widget->isWindow() ? nullptr : widget->parentWidget();
  return VisualRect(parent, widget->geometry());  // the rule is its own inverse
}

void KeepVideoOrientation(QWidget* widget) { widget->setProperty("ravikVideoOrientation", true); }

QImage DirectionPicture(const QImage& picture, Qt::LayoutDirection direction) {
  return direction == Qt::RightToLeft ? picture.mirrored(true, false) : picture;
}
