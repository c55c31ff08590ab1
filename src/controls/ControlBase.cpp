/*
 * Holds the shared behaviour of windowless controls. Bounds are kept in left-to-right coordinates
 * and mirrored only when handed out. With a grow limit, the text can grow the control.
 * Notifications and repaint requests are routed to the host. givenBounds_ keeps the bounds as set,
 * so FitText always starts again from them, while bounds_ holds the grown result. FramedImage
 * loads a strip of state pictures and gives the source rectangle of each frame.
 */
#include "controls/ControlBase.h"

#include <QFontMetrics>
#include <QPainter>

#include "controls/ImageUtil.h"
#include "controls/Mirroring.h"
#include "controls/UiMetrics.h"

// Both rectangles start equal and there is no grow limit, so the control keeps its size until
// SetGrowLimit is called.
CControlBase::CControlBase(IControlHost* host, int id, const QRect& bounds, const QString& text,
                           bool visible, bool disabled, bool interactive)
    : host_(host),
      id_(id),
      bounds_(bounds),
      givenBounds_(bounds),
      visible_(visible),
      disabled_(disabled),
      interactive_(interactive),
      text_(text),
      font_(MakeUiFont(14)) {}

void CControlBase::SetBounds(int left, int top, int right, int bottom) {
  // Resets both rectangles; with a limit set, FitText then grows them again for the current text.
  bounds_ = givenBounds_ = RectLTRB(left, top, right, bottom);
  FitText();
}

void CControlBase::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // With a limit the bounds may change, so the old area is repainted before FitText and the new
  // area after it.
  if (!growLimit_.isEmpty()) {
    RequestRepaint();  // the old bounds
    FitText();
  }
  RequestRepaint();
}

QRect CControlBase::ToVisual(const QRect& layoutRect) const {
  const QWidget* window = host_ ? host_->HostWindow() : nullptr;
  return VisualRect(window, layoutRect);
}

void CControlBase::SetGrowLimit(const QRect& limit) {
  growLimit_ = limit;
  FitText();
}

namespace {
// Height of text wrapped at width, or a huge value when one word is wider.
int WrappedHeight(const QFontMetrics& metrics, const QString& text, int width) {
  const QRect needed = metrics.boundingRect(QRect(0, 0, width, 100000),
                                            static_cast<int>(Qt::TextWordWrap), text);
  // A width above the wrap width means one word cannot be broken; the huge height then gets capped
  // at the limit's bottom.
  return needed.width() > width ? 100000 : needed.height();
}
}  // namespace

void CControlBase::FitText() {
  wraps_ = false;
  if (growLimit_.isEmpty()) return;
  // Starting from the given bounds lets a shorter text give back room taken for a longer one.
  bounds_ = givenBounds_;  // a shorter text gives the room back
  if (text_.isEmpty()) return;
  const QFontMetrics metrics(TextFontOf());
  const int textWidth = metrics.horizontalAdvance(text_);
  const QRect textRect = LayoutTextRect(bounds_);
  const int decoration = bounds_.width() - textRect.width();
  // Wider first, toward the trailing edge, as far as the limit allows.
  const int maxWidth = growLimit_.right() + 1 - bounds_.left();
  // Never narrower than given. Example: left 10, width 100, no decoration, text 150, limit right
  // 199: maxWidth is 190 and width is 151, so one line fits. With text 250, width is 190 and the
  // text wraps.
  const int width = qBound(bounds_.width(), textWidth + decoration + 1, maxWidth);
  bounds_.setWidth(width);
  if (textWidth < width - decoration) return;
  // Still too wide: the text wraps and the control grows downward.
  wraps_ = true;
  const int extra = bounds_.height() - textRect.height();
  const int maxHeight = growLimit_.bottom() + 1 - bounds_.top();
  // extra is the height outside the text rectangle, added back so the whole control grows around
  // the wrapped text.
  const int height = WrappedHeight(metrics, text_, width - decoration) + extra;
  bounds_.setHeight(qBound(bounds_.height(), height, maxHeight));
}

bool CControlBase::TextFits() const {
  if (text_.isEmpty()) return true;
  const QRect rect = LayoutTextRect(bounds_);
  const QFontMetrics metrics(TextFontOf());
  if (metrics.horizontalAdvance(text_) <= rect.width()) return true;
  // Text that is too wide for one line still fits if the control wraps and all wrapped lines fit
  // in the height.
  return wraps_ && WrappedHeight(metrics, text_, rect.width()) <= rect.height();
}

bool CControlBase::MouseMove(int, int, int) { return false; }
bool CControlBase::ButtonDown(int, int, int) { return false; }
bool CControlBase::ButtonUp(int, int, int) { return false; }

void CControlBase::Notify(int first, int second) {
  // Synchronous: the host handles the notification before the control's handler goes on.
  if (host_) host_->OnControlNotify(id_, first, second);
}

void CControlBase::RequestRepaint() {
  // Asks the host to repaint the mirrored bounds as shown.
  if (host_) host_->RepaintControl(GetBounds());
}

void CControlBase::DrawText(QPainter& painter, const QRect& rect, const QString& text,
                            const QFont& font, Qt::Alignment align) const {
  if (text.isEmpty() || rect.width() <= 0) return;
  painter.save();
  painter.setFont(font);
  painter.setPen(ControlTextColor());
  // Wrapped controls draw every line; others draw one line and cut it with an ellipsis at the
  // rectangle width.
  if (wraps_) {
    painter.drawText(rect, static_cast<int>(align | Qt::AlignVCenter | Qt::TextWordWrap), text);
  } else {
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
  }
  painter.restore();
}

bool FramedImage::Load(const QString& path) {
  image_ = LoadPictureForScreen(path);
  if (image_.isNull()) {
    // A picture that cannot be read zeroes both sizes, so FrameSource then gives an empty
    // rectangle.
    frameWidth_ = imageHeight_ = 0;
    return false;
  }
  const ImageFrames geometry = FrameGeometry(image_, frames_);
  frameWidth_ = geometry.frameWidth;
  imageHeight_ = geometry.imageHeight;
  return true;
}

QRect FramedImage::FrameSource(int n) const {
  // The frame sizes are in design pixels and get scaled by the rounded pixel ratio. Example: frame
  // width 20 at ratio 2 gives frame 3 at x 120, 40 pixels wide.
  const int ratio = qMax(1, qRound(image_.devicePixelRatio()));
  return QRect(n * frameWidth_ * ratio, 0, frameWidth_ * ratio, imageHeight_ * ratio);
}
