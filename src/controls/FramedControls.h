#pragma once
// The settings pages' group box, the static with its own background brush
// (base of the video pane) and the gradient fill of the tree controls.
// UI thread only.
#include <QColor>
#include <QFont>
#include <QWidget>
#include <optional>

class CGroupBoxEx : public QWidget {
  Q_OBJECT
 public:
  explicit CGroupBoxEx(const QString& caption = {}, QWidget* parent = nullptr);

  void SetCaption(const QString& caption) { caption_ = caption; update(); }
  QString Caption() const { return caption_; }
  void SetCaptionFont(const QFont& font) { captionFont_ = font; update(); }
  // The caption is drawn in the skin colour unless the owner picks another.
  void SetCaptionColor(const QColor& color) { captionColor_ = color; update(); }
  // The owner switches the look when the page's controls take the focus.
  void SetHighlighted(bool highlighted) { highlighted_ = highlighted; update(); }
  bool IsHighlighted() const { return highlighted_; }
  QFont CaptionFont() const;
  // Where the caption may run without leaving the frame (left-to-right).
  QRect CaptionRoom() const;

  // Frame thicknesses and the normal colour; the highlight is the skin colour.
  static constexpr int kHighlightWidth = 2;
  static constexpr int kNormalWidth = 1;
  static QColor NormalColor() { return QColor(216, 216, 216); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  std::optional<QFont> captionFont_;
  std::optional<QColor> captionColor_;
  bool highlighted_ = false;
};

class CStaticEx : public QWidget {
  Q_OBJECT
 public:
  explicit CStaticEx(QWidget* parent = nullptr, const QColor& background = Qt::black);
  void SetBackgroundColor(const QColor& color) { background_ = color; update(); }
  QColor BackgroundColor() const { return background_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor background_;
};

// Vertical linear gradient over rect, top colour at the top edge.
void FillGradient(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom);
