#pragma once
// A static text with an optional background picture or brush, a text colour
// and a horizontal text offset; its owner may also draw it onto its own
// painting.  UI thread only.
#include <QBrush>
#include <QWidget>
#include <optional>

#include "controls/CBitmapEx.h"

class CSkinStatic : public QWidget {
  Q_OBJECT
 public:
  explicit CSkinStatic(QWidget* parent = nullptr, int id = 0);

  // Stores the three values; no repaint of its own.
  void SetLabel(const QString& text, int xOffset, const QColor& textColor);
  void SetText(const QString& text) { text_ = text; update(); }
  QString Text() const { return text_; }
  // Left, centre or right; the text is always vertically centred.
  void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
  // Off: one line.  On: the text wraps at word boundaries.
  void SetWordWrap(bool wraps) { wraps_ = wraps; update(); }
  bool WordWrap() const { return wraps_; }
  // Without a font the parent's font is used.
  void SetTextFont(const QFont& font) { font_ = font; }
  void SetBrush(const QBrush& brush) { brush_ = brush; }
  CBitmapEx& BackgroundBitmap() { return background_; }
  // Stretch cut of the background (0, 0: the whole picture scaled).
  void SetStretch(int cx, int cy) { cx_ = cx; cy_ = cy; }
  int Id() const { return id_; }
  QFont TextFont() const { return EffectiveFont(); }
  // The part of the control the text runs in (its own coordinates).
  QRect TextRoom() const { return rect().adjusted(xOffset_, 0, 0, 0); }

  // Draws the background picture and the text at the control's place onto
  // the parent's painter (the brush is only for its own painting); nothing
  // while hidden.
  void DrawOnParent(QPainter& parentPainter) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Paint(QPainter& painter, const QRect& rect, bool withBrush) const;
  QFont EffectiveFont() const;

  int id_;
  QString text_;
  int xOffset_ = 0;
  QColor textColor_{Qt::black};
  Qt::Alignment alignment_ = Qt::AlignLeft;
  bool wraps_ = false;
  std::optional<QFont> font_;
  std::optional<QBrush> brush_;
  CBitmapEx background_;
  int cx_ = 0;
  int cy_ = 0;
};
