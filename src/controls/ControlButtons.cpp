/*
 * Implements the mouse and keyboard state machines of the push buttons and the check box. Each
 * mouse handler returns whether the shown frame changed, so the host knows to repaint, and reports
 * presses and clicks through Notify. The state value doubles as the frame index that Draw takes
 * from the loaded image.
 */
#include "controls/ControlButtons.h"

#include <QPainter>

#include "controls/ImageUtil.h"

namespace {
// Returns whether the value changed, so mouse handlers can report a new look.
bool Change(int& value, int next) {
  const bool changed = value != next;
  value = next;
  return changed;
}
}  // namespace

CPushControl::CPushControl(IControlHost* host, int id, const QRect& bounds, const QString& text,
                           bool visible, bool disabled)
    : CControlBase(host, id, bounds, text, visible, disabled, true) {}

bool CPushControl::MouseMove(int, int x, int y) {
  // A pressed button keeps its look until the release, wherever the pointer goes.
  if (disabled_ || state_ == 2) return false;
  // The button is hot while the pointer is inside and normal outside.
  return Change(state_, Contains(x, y) ? 1 : 0);
}

bool CPushControl::ButtonDown(int, int x, int y) {
  if (disabled_ || !Contains(x, y)) return false;
  const bool changed = Change(state_, 2);
  // The press is reported even when the look did not change, and before the handler returns.
  Notify(0, 1);
  return changed;
}

bool CPushControl::ButtonUp(int, int x, int y) {
  if (disabled_) return false;
  // A release inside gives a click and the hot look; a release outside only returns to normal, so
  // dragging off the button sends no click.
  if (Contains(x, y)) {
    const bool changed = Change(state_, 1);
    Notify(0, 2);
    return changed;
  }
  return Change(state_, 0);
}

void CPushControl::Activate() {
  // Reports a click without changing the look, because no mouse state is involved.
  if (!disabled_) Notify(0, 2);
}

void CButtonEx::Draw(QPainter& painter) {
  if (image_.IsLoaded()) {
    // The state selects the frame column: its source x is state times the frame width.
    DrawNinePart(painter, image_.Image(), state_ * image_.FrameWidth(), image_.FrameWidth(),
                 image_.ImageHeight(), GetBounds());
  }
  QRect textRect = GetBounds();
  // The caption shifts while pressed.
  if (state_ == 2) textRect.adjust(2, 2, 0, 0);
  DrawText(painter, textRect, text_, font_, Qt::AlignHCenter);
}

void CImageButton::Draw(QPainter& painter) {
  if (!image_.IsLoaded()) return;
  // The state's frame is stretched over the bounds.
  painter.drawImage(GetBounds(), image_.Image(), image_.FrameSource(state_));
}

CCheckButton::CCheckButton(IControlHost* host, int id, const QRect& bounds, const QString& text,
                           bool visible, bool disabled)
    : CControlBase(host, id, bounds, text, visible, disabled, true) {}

void CCheckButton::SetTicked(bool ticked) {
  if (disabled_) return;
  const bool changed = ticked_ != ticked;
  ticked_ = ticked;
  // Drops any hot look and shows the resting frame for the new value.
  state_ = RestingState();
  if (changed) RequestRepaint();
}

bool CCheckButton::MouseMove(int, int x, int y) {
  // While a press is held, the look is frozen until the release.
  if (disabled_ || pressed_) return false;
  return Change(state_, Contains(x, y) ? HotState() : RestingState());
}

bool CCheckButton::ButtonDown(int, int x, int y) {
  if (disabled_ || !Contains(x, y)) return false;
  pressed_ = true;
  return Change(state_, HotState());
}

bool CCheckButton::ButtonUp(int, int x, int y) {
  if (disabled_) return false;
  const int before = state_;
  if (Contains(x, y)) {
    // Toggles only when the press began on this box. For example, an unticked box that is pressed
    // and released inside becomes ticked and shows state 4.
    if (pressed_) {
      ticked_ = !ticked_;
      Notify(0, 2);
    }
    state_ = HotState();
  } else {
    state_ = RestingState();
  }
  pressed_ = false;
  // Compared with the state before, because a toggle can change the frame even when the pointer
  // stayed inside.
  return state_ != before;
}

QRect CCheckButton::LayoutTextRect(const QRect& bounds) const {
  QRect textRect = bounds;
  // The text starts 3 pixels after one frame width of box.
  textRect.setLeft(bounds.left() + image_.FrameWidth() + 3);
  return textRect;
}

void CCheckButton::Activate() {
  if (disabled_) return;
  ticked_ = !ticked_;
  state_ = RestingState();
  // No mouse handler reports this change, so the control asks for its own repaint before
  // notifying.
  RequestRepaint();
  Notify(0, 2);
}

void CCheckButton::Draw(QPainter& painter) {
  // The box leads and the text follows it, both placed by the rule: the box
  // on the right of a right-to-left host.  A box grown taller for wrapped
  // text stays level with the first line.
  const int w = image_.FrameWidth(), h = image_.ImageHeight();
  if (image_.IsLoaded()) {
    painter.drawImage(ToVisual(QRect(bounds_.left(), bounds_.top(), w, h)), image_.Image(), image_.FrameSource(state_));
  }
  // TextRect is already mirrored, so the text follows the box on the correct side.
  if (!text_.isEmpty()) DrawText(painter, TextRect(), text_, font_, Qt::AlignLeft);
}
