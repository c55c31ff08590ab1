#include "controls/ControlHost.h"

#include <QMouseEvent>
#include <QPainter>

CControlBase* CControlList::Find(int id) const {
  for (const auto& c : controls_)
    if (c->Id() == id) return c.get();
  return nullptr;
}

void CControlList::Paint(QPainter& painter) const {
  for (const auto& c : controls_)
    if (c->IsVisible()) c->Draw(painter);
}

CControlBase* CControlList::HitTest(const QPoint& point) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    CControlBase* c = it->get();
    if (c->IsVisible() && c->IsInteractive() && c->GetBounds().contains(point)) return c;
  }
  return nullptr;
}

void CControlList::Repaint(CControlBase* control, bool changed) {
  if (changed && control) host_.RepaintControl(control->GetBounds());
}

void CControlList::MouseMove(int keyFlags, const QPoint& point) {
  for (const auto& c : controls_) {
    if (!c->IsVisible() || !c->IsInteractive()) continue;
    Repaint(c.get(), c->MouseMove(keyFlags, point.x(), point.y()));
  }
  hot_ = HitTest(point);
}

void CControlList::ButtonDown(int keyFlags, const QPoint& point) {
  CControlBase* hit = HitTest(point);
  if (lastPressed_ && lastPressed_ != hit) Repaint(lastPressed_, lastPressed_->Deactivate());
  if (!hit) {
    lastPressed_ = nullptr;
    return;
  }
  lastPressed_ = hit;
  captured_ = hit;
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
  if (hot_ && !captured_) Repaint(hot_, hot_->MouseMove(0, -1, -1));
  if (!captured_) hot_ = nullptr;
}

CControlHostWidget::CControlHostWidget(QWidget* parent) : QWidget(parent) {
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
