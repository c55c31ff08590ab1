#pragma once
// Hosting of the windowless controls: the list that owns them and routes
// mouse input the way every skinned host does, and a ready widget built on it.
#include <QWidget>
#include <memory>
#include <vector>

#include "controls/ControlBase.h"

class CControlList {
 public:
  explicit CControlList(IControlHost& host) : host_(host) {}

  template <class T>
  T* Add(std::unique_ptr<T> control) {
    T* raw = control.get();
    controls_.push_back(std::move(control));
    return raw;
  }
  CControlBase* Find(int id) const;
  const std::vector<std::unique_ptr<CControlBase>>& Controls() const { return controls_; }

  // Every visible control in order, later ones on top.
  void Paint(QPainter& painter) const;
  // Host client coordinates.  Only visible, interactive controls take part;
  // the control that took a press gets the release wherever it happens, and
  // a release without such a press goes nowhere.
  void MouseMove(int keyFlags, const QPoint& point);
  void ButtonDown(int keyFlags, const QPoint& point);
  void ButtonUp(int keyFlags, const QPoint& point);
  // The pointer left the host: the hot control returns to its normal look.
  void MouseLeave();

 private:
  CControlBase* HitTest(const QPoint& point) const;
  void Repaint(CControlBase* control, bool changed);

  IControlHost& host_;
  std::vector<std::unique_ptr<CControlBase>> controls_;
  CControlBase* captured_ = nullptr;     // took the press now held
  CControlBase* lastPressed_ = nullptr;  // deactivated when a press lands elsewhere
  CControlBase* hot_ = nullptr;          // under the pointer
};

// A widget that hosts windowless controls: paints its background, then the
// controls, and turns their notifications into a signal.
class CControlHostWidget : public QWidget, public IControlHost {
  Q_OBJECT
 public:
  explicit CControlHostWidget(QWidget* parent = nullptr);
  CControlList& ControlList() { return controls_; }

  QWidget* HostWindow() override { return this; }
  void OnControlNotify(int id, int first, int second) override;
  void RepaintControl(const QRect& bounds) override;
  const CControlList* HostedControls() const override { return &controls_; }

 signals:
  void controlNotified(int id, int first, int second);

 protected:
  // Draws what lies under the controls; the default fills the palette colour.
  virtual void PaintBackground(QPainter& painter);
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  CControlList controls_{*this};
};
