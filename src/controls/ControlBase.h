#pragma once
// Windowless, image-skinned controls that live inside a host widget.  The
// host owns them, paints them onto its own painter and feeds them the mouse
// input it receives; a control reports a press or click back by a
// synchronous call carrying its id.  Bounds are given in the host's
// left-to-right coordinates and shown through the mirroring rule
// (Mirroring.h) when the host lays out right to left.
//
// Threads: user-interface thread only.
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class CControlList;
class QPainter;
class QWidget;

// What a control needs from the widget that hosts it.
class IControlHost {
 public:
  virtual ~IControlHost() = default;
  // The widget the controls are painted on; parent of an edit's editor.
  virtual QWidget* HostWindow() = 0;
  // Runs before the control's operation returns.  second: 1 pressed, 2 click.
  virtual void OnControlNotify(int id, int first, int second) = 0;
  // The control's look changed outside a mouse operation.
  virtual void RepaintControl(const QRect& bounds) = 0;
  // The controls it hosts, for walks over a window's texts.
  virtual const CControlList* HostedControls() const { return nullptr; }
  // The same list for keyboard focus and screen readers.
  virtual CControlList* HostedControls() { return nullptr; }
};

class CControlBase {
 public:
  CControlBase(IControlHost* host, int id, const QRect& bounds, const QString& text, bool visible,
               bool disabled, bool interactive);
  virtual ~CControlBase() = default;
  CControlBase(const CControlBase&) = delete;
  CControlBase& operator=(const CControlBase&) = delete;

  virtual void Draw(QPainter& painter) = 0;
  // The control stops being the active one; true when its look changed.
  virtual bool Deactivate() { return false; }
  // Left-to-right coordinates.
  virtual void SetBounds(int left, int top, int right, int bottom);
  // As shown: mirrored in a right-to-left host.
  virtual QRect GetBounds() const { return ToVisual(bounds_); }
  QRect LayoutBounds() const { return bounds_; }
  virtual void SetText(const QString& text);
  // Lets the control grow within limit (left-to-right coordinates, holding
  // the bounds) so that its text fits: first wider toward its trailing
  // edge, then, when still too wide, taller with the text wrapped.  The
  // size follows every later text.
  void SetGrowLimit(const QRect& limit);
  // Where the text goes and in which font, as shown; an empty text or
  // rectangle when the control shows no text.
  QRect TextRect() const { return ToVisual(LayoutTextRect(bounds_)); }
  const QFont& TextFont() const { return TextFontOf(); }
  QString ShownText() const { return text_; }
  // Whether the text is shown whole: on one line, or wrapped within the
  // rectangle when the control may wrap.
  bool TextFits() const;
  // Text the user typed rather than one of the string tables.
  virtual bool ShowsUserText() const { return false; }
  virtual QString GetText() { return text_; }
  // Host client coordinates; true when the look changed and the host
  // should repaint the bounds.
  virtual bool MouseMove(int keyFlags, int x, int y);
  virtual bool ButtonDown(int keyFlags, int x, int y);
  virtual bool ButtonUp(int keyFlags, int x, int y);
  // What a press of Space (or a screen reader's default action) on the
  // focused control does: the same as a click; nothing on a passive one.
  virtual void Activate() {}
  // Whether the keyboard focus stays with the control's own child widget
  // (an edit's line edit) rather than with the host.
  virtual bool TakesTypedText() const { return false; }

  int Id() const { return id_; }
  bool IsVisible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  bool IsDisabled() const { return disabled_; }
  void SetDisabled(bool disabled) { disabled_ = disabled; }
  bool IsInteractive() const { return interactive_; }
  const QFont& Font() const { return font_; }
  // What a screen reader calls the control: the name set, else its text.
  void SetAccessibleName(const QString& name) { accessibleName_ = name; }
  virtual QString AccessibleName() const { return accessibleName_.isEmpty() ? text_ : accessibleName_; }
  // Shown by the host when the pointer rests on the control; empty: none.
  void SetToolTip(const QString& tip) { toolTip_ = tip; }
  const QString& ToolTip() const { return toolTip_; }

 protected:
  bool Contains(int x, int y) const { return GetBounds().contains(x, y); }
  // A rectangle of the host's left-to-right coordinates as shown.
  QRect ToVisual(const QRect& layoutRect) const;
  // The text's part of bounds (left-to-right); the whole bounds by default.
  virtual QRect LayoutTextRect(const QRect& bounds) const { return bounds; }
  virtual const QFont& TextFontOf() const { return font_; }
  // Grows the bounds within the limit until the text fits.
  void FitText();
  void Notify(int first, int second);
  void RequestRepaint();
  // Vertically centred in the control text colour; `align` is the
  // horizontal alignment (the leading edge follows the direction).  One
  // line cut with an ellipsis, unless the control grew to wrap its text.
  void DrawText(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                Qt::Alignment align) const;

  IControlHost* host_;
  int id_;
  QRect bounds_;       // left to right, grown for the text
  QRect givenBounds_;  // left to right, as given
  bool visible_;
  bool disabled_;
  bool interactive_;
  QString text_;
  QFont font_;
  QRect growLimit_;  // empty: fixed bounds
  bool wraps_ = false;
  QString accessibleName_;
  QString toolTip_;
};

// An image holding `frames` state pictures side by side, as the skinned
// controls load them; on a high-density screen the "@2x" picture, whose
// frame sizes are still given in design pixels.
class FramedImage {
 public:
  explicit FramedImage(int frames) : frames_(frames) {}
  bool Load(const QString& path);
  bool IsLoaded() const { return !image_.isNull(); }
  const QImage& Image() const { return image_; }
  int FrameWidth() const { return frameWidth_; }
  int ImageHeight() const { return imageHeight_; }
  int Frames() const { return frames_; }
  // Frame n in the image's own pixels, for drawing it whole.
  QRect FrameSource(int n) const;

 private:
  int frames_;
  QImage image_;
  int frameWidth_ = 0;
  int imageHeight_ = 0;
};
