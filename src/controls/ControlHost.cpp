/*
 * Keeps windowless controls in insertion order, later ones on top, and routes a host widget's
 * painting, mouse, focus and tool-tip events to them. Each control handler returns whether the
 * control's look changed, and Repaint turns a true result into a repaint of its bounds through the
 * host. The list owns the controls and keeps raw pointers into them for the held press, the last
 * press and the hovered control, plus a focus id that Find resolves on every use.
 * CControlHostWidget builds a list with itself as IControlHost and forwards left-button and
 * pointer events to it.
 */
#include "controls/ControlHost.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "controls/ControlAccessible.h"

namespace {

// Null gives false, so callers may pass a Find result straight in.
bool Focusable(const CControlBase* control) {
  return control && control->IsVisible() && control->IsInteractive() && !control->IsDisabled();
}

// Light and dark together, so that the frame shows on the skin colour, on
// pictures and on white fields alike; kept inside the host, so that a control
// at its edge (a title-bar button) still shows it.
void PaintFocusFrame(QPainter& painter, const QRect& bounds) {
  const QPaintDevice* device = painter.device();
  // The rectangle grows beyond the control so the frame lies around it, then is clipped to the
  // device so a control at the host's edge keeps a visible frame.
  QRect outer = bounds.adjusted(-2, -2, 1, 1);
  if (device) outer = outer.intersected(QRect(0, 0, device->width(), device->height()).adjusted(0, 0, -1, -1));
  // The inner dotted ring sits one pixel inside the outer one, so it needs at least three pixels
  // each way.
  if (outer.width() < 3 || outer.height() < 3) return;
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0, 0, 0, 170), 1));
  painter.drawRect(outer);
  painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
  painter.drawRect(outer.adjusted(1, 1, -1, -1));
  painter.restore();
}

}  // namespace

CControlList::CControlList(IControlHost& host) : host_(host) { InstallControlAccessibility(); }

CControlBase* CControlList::Find(int id) const {
  for (const auto& c : controls_)
    if (c->Id() == id) return c.get();
  return nullptr;
}

void CControlList::Paint(QPainter& painter) const {
  for (const auto& c : controls_)
    if (c->IsVisible()) c->Draw(painter);
  // The frame is drawn after every control so nothing covers it.
  if (const CControlBase* focused = Find(focusId_); focused && focused->IsVisible())
    PaintFocusFrame(painter, focused->GetBounds());
}

void CControlList::SetFocus(int id) {
  CControlBase* next = Find(id);
  // A hidden, disabled or unknown target leaves focusId_ unchanged.
  if (!Focusable(next)) return;
  CControlBase* previous = Find(focusId_);
  // Deactivate runs only when focus really moves away; re-focusing the same control keeps its
  // state.
  if (previous && previous != next) Repaint(previous, previous->Deactivate());
  // The repaint is enlarged by two pixels on each side because the focus frame lies outside the
  // bounds.
  if (previous) host_.RepaintControl(previous->GetBounds().adjusted(-2, -2, 2, 2));
  focusId_ = id;
  host_.RepaintControl(next->GetBounds().adjusted(-2, -2, 2, 2));
  if (next->TakesTypedText()) {
    next->Activate();
  } else if (QWidget* window = host_.HostWindow()) {
    window->setFocus(Qt::TabFocusReason);
  }
  NotifyAccessibleFocus(host_, id);
}

void CControlList::MoveFocus(const std::vector<int>& order, bool forward) {
  if (order.empty()) return;
  const int count = static_cast<int>(order.size());
  const auto at = std::find(order.begin(), order.end(), focusId_);
  // Without a focused entry, forward starts at -1 so the first step lands on index 0, and backward
  // starts at count so it lands on count - 1.
  int index = at == order.end() ? (forward ? -1 : count) : static_cast<int>(at - order.begin());
  for (int step = 0; step < count; ++step) {
    // The double modulo keeps negative steps in range: with count 4, index 0 going backward gives
    // (-1 % 4 + 4) % 4 = 3.
    index = ((forward ? index + 1 : index - 1) % count + count) % count;
    if (Focusable(Find(order[index]))) {
      SetFocus(order[index]);
      return;
    }
  }
}

bool CControlList::ActivateFocused() {
  CControlBase* focused = Find(focusId_);
  if (!Focusable(focused)) return false;
  focused->Activate();
  return true;
}

CControlBase* CControlList::HitTest(const QPoint& point) const {
  // Searched from the end so the topmost control wins, matching Paint's order.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    CControlBase* c = it->get();
    if (c->IsVisible() && c->IsInteractive() && c->GetBounds().contains(point)) return c;
  }
  return nullptr;
}

void CControlList::Repaint(CControlBase* control, bool changed) {
  if (changed && control) host_.RepaintControl(control->GetBounds());
}

QString CControlList::ToolTipAt(const QPoint& point) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    const CControlBase* c = it->get();
    // Unlike HitTest, non-interactive controls count too, so a visible label's tip, even an empty
    // one, hides those of controls beneath it.
    if (c->IsVisible() && c->GetBounds().contains(point)) return c->ToolTip();
  }
  return QString();
}

std::optional<bool> ShowControlToolTip(const CControlList& controls, QWidget& host, QEvent* event) {
  // Every tool-tip event counts as handled, even when no tip is found, so QWidget::event never
  // sees one.
  if (event->type() != QEvent::ToolTip) return std::nullopt;
  auto* help = static_cast<QHelpEvent*>(event);
  const QString tip = controls.ToolTipAt(help->pos());
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), tip, &host);
  }
  return true;
}

void CControlList::MouseMove(int keyFlags, const QPoint& point) {
  // Every visible interactive control hears the move, not only the one under the pointer, so a
  // control can change its look when the pointer leaves it.
  for (const auto& c : controls_) {
    if (!c->IsVisible() || !c->IsInteractive()) continue;
    Repaint(c.get(), c->MouseMove(keyFlags, point.x(), point.y()));
  }
  hot_ = HitTest(point);
}

void CControlList::ButtonDown(int keyFlags, const QPoint& point) {
  CControlBase* hit = HitTest(point);
  // A press that lands on another control, or on none, deactivates the control pressed before.
  if (lastPressed_ && lastPressed_ != hit) Repaint(lastPressed_, lastPressed_->Deactivate());
  if (!hit) {
    lastPressed_ = nullptr;
    return;
  }
  lastPressed_ = hit;
  captured_ = hit;
  // Focus moves here without SetFocus, so the control is neither activated nor given Qt's focus;
  // the press itself decides what happens.
  if (focusId_ != hit->Id() && Focusable(hit)) {
    if (CControlBase* previous = Find(focusId_)) host_.RepaintControl(previous->GetBounds().adjusted(-2, -2, 2, 2));
    focusId_ = hit->Id();
    host_.RepaintControl(hit->GetBounds().adjusted(-2, -2, 2, 2));
    NotifyAccessibleFocus(host_, focusId_);
  }
  Repaint(hit, hit->ButtonDown(keyFlags, point.x(), point.y()));
}

void CControlList::ButtonUp(int keyFlags, const QPoint& point) {
  // Only the control that took the press hears the release: a press begun
  // elsewhere and released over a button must not count as its click.
  CControlBase* target = captured_;
  captured_ = nullptr;
  if (target) Repaint(target, target->ButtonUp(keyFlags, point.x(), point.y()));
}

void CControlList::MouseLeave() {
  // While a press is held the hot control keeps its look; otherwise a move to (-1, -1), outside
  // any control, returns it to normal.
  if (hot_ && !captured_) Repaint(hot_, hot_->MouseMove(0, -1, -1));
  if (!captured_) hot_ = nullptr;
}

CControlHostWidget::CControlHostWidget(QWidget* parent) : QWidget(parent) {
  // Moves must arrive without a button held, or no control could show a hover look.
  setMouseTracking(true);
}

void CControlHostWidget::OnControlNotify(int id, int first, int second) {
  emit controlNotified(id, first, second);
}

void CControlHostWidget::RepaintControl(const QRect& bounds) { update(bounds); }

void CControlHostWidget::PaintBackground(QPainter& painter) {
  painter.fillRect(rect(), palette().window());
}

void CControlHostWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintBackground(painter);
  controls_.Paint(painter);
}

void CControlHostWidget::mouseMoveEvent(QMouseEvent* event) {
  controls_.MouseMove(0, event->position().toPoint());
}

void CControlHostWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) controls_.ButtonDown(0, event->position().toPoint());
}

void CControlHostWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) controls_.ButtonUp(0, event->position().toPoint());
}

void CControlHostWidget::leaveEvent(QEvent*) { controls_.MouseLeave(); }

bool CControlHostWidget::event(QEvent* event) {
  if (const auto handled = ShowControlToolTip(controls_, *this, event)) return *handled;
  return QWidget::event(event);
}
