#pragma once
// A push button drawn from a normal and a hover picture over whatever its
// parent paints beneath it (the widget itself paints no background).  It
// shows no text, so its tool tip is also its accessible name, following
// every change of the tip (unless a name is set apart).  UI thread only.
#include <QAbstractButton>
#include <QImage>

class CSkinButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CSkinButton(QWidget* parent = nullptr, int id = 0);

  // Loads both pictures (premultiplied); a path that cannot be read leaves
  // that picture empty.  With autoSize the button takes the normal
  // picture's size, keeping its position.
  void SetImages(const QString& normalPath, const QString& hoverPath, bool autoSize);

  // The pictures show a direction (an arrow): drawn mirrored when the
  // button lays out right to left.  Pictures of things are never mirrored.
  void SetShowsDirection(bool shows) { showsDirection_ = shows; update(); }

  int ImageWidth() const;
  int ImageHeight() const;
  // The button's rectangle with the parent's top-left corner as origin,
  // for owners that place and hit-test a button they draw themselves.
  QRect RectInParent() const { return geometry(); }

  // 0 normal, 1 hover, 2 pressed, 3 disabled.
  int State() const;
  bool IsHovering() const { return hovering_; }
  int Id() const { return id_; }
  const QImage& NormalImage() const { return normalImage_; }
  const QImage& HoverImage() const { return hoverImage_; }
  // Draws the picture of `state` as the button would, into `rect` of any painter.
  void PaintPicture(QPainter& painter, const QRect& rect, int state) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int id_;
  bool hovering_ = false;
  bool tracking_ = true;  // off while disabled
  bool autoSize_ = false;
  bool showsDirection_ = false;
  QImage normalImage_;
  QImage hoverImage_;
  QRect imageBox_{0, 0, 16, 16};
  QString namedAfterTip_;  // the accessible name taken from the tool tip
};
