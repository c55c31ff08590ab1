#include "controls/ControlBase.h"

#include <QFontMetrics>
#include <QPainter>

#include "controls/ImageUtil.h"
#include "controls/UiMetrics.h"

CControlBase::CControlBase(IControlHost* host, int id, const QRect& bounds, const QString& text,
                           bool visible, bool disabled, bool interactive)
    : host_(host),
      id_(id),
      bounds_(bounds),
      visible_(visible),
      disabled_(disabled),
      interactive_(interactive),
      text_(text),
      font_(MakeUiFont(14)) {}

void CControlBase::SetBounds(int left, int top, int right, int bottom) {
  bounds_ = RectLTRB(left, top, right, bottom);
}

void CControlBase::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  RequestRepaint();
}

bool CControlBase::MouseMove(int, int, int) { return false; }
bool CControlBase::ButtonDown(int, int, int) { return false; }
bool CControlBase::ButtonUp(int, int, int) { return false; }

void CControlBase::Notify(int first, int second) {
  if (host_) host_->OnControlNotify(id_, first, second);
}

void CControlBase::RequestRepaint() {
  if (host_) host_->RepaintControl(bounds_);
}

void CControlBase::DrawText(QPainter& painter, const QRect& rect, const QString& text,
                            const QFont& font, Qt::Alignment align) const {
  if (text.isEmpty() || rect.width() <= 0) return;
  painter.save();
  painter.setFont(font);
  painter.setPen(ControlTextColor());
  const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
  painter.drawText(rect, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
  painter.restore();
}

bool FramedImage::Load(const QString& path) {
  image_ = LoadPictureForScreen(path);
  if (image_.isNull()) {
    frameWidth_ = imageHeight_ = 0;
    return false;
  }
  const ImageFrames geometry = FrameGeometry(image_, frames_);
  frameWidth_ = geometry.frameWidth;
  imageHeight_ = geometry.imageHeight;
  return true;
}

QRect FramedImage::FrameSource(int n) const {
  const int ratio = qMax(1, qRound(image_.devicePixelRatio()));
  return QRect(n * frameWidth_ * ratio, 0, frameWidth_ * ratio, imageHeight_ * ratio);
}
