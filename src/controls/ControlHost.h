#pragma once
// Hosting of the windowless controls: the list that owns them, routes mouse
// input the way every skinned host does and keeps the keyboard focus among
// them, and a ready widget built on it.  UI thread only.
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "controls/ControlBase.h"

class CControlList {
 public:
  explicit CControlList(IControlHost& host);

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

  // Keyboard focus (-1: none).  Paint frames the focused control.  A control
  // that takes typed text (an edit) opens its editor, which holds Qt's focus;
  // any other leaves Qt's focus with the host window, whose keys go to
  // ActivateFocused.  A press on a control focuses it too.
  int FocusId() const { return focusId_; }
  void SetFocus(int id);
  // Along `order` (control ids), skipping hidden and disabled controls, from
  // the focused one or, without one, from either end; wraps around.
  void MoveFocus(const std::vector<int>& order, bool forward);
  // Space on the focused control; false when none took it.
  bool ActivateFocused();
  // The tool tip of the visible control at a host point; empty: none.
  QString ToolTipAt(const QPoint& point) const;

 private:
  CControlBase* HitTest(const QPoint& point) const;
  void Repaint(CControlBase* control, bool changed);

  IControlHost& host_;
  std::vector<std::unique_ptr<CControlBase>> controls_;
  CControlBase* captured_ = nullptr;     // took the press now held
  CControlBase* lastPressed_ = nullptr;  // deactivated when a press lands elsewhere
  CControlBase* hot_ = nullptr;          // under the pointer
  int focusId_ = -1;
};

// A host's answer to QEvent::ToolTip: shows the tool tip of the control under
// the pointer; nullopt when the event is another one.
std::optional<bool> ShowControlToolTip(const CControlList& controls, QWidget& host, QEvent* event);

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
  CControlList* HostedControls() override { return &controls_; }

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
  bool event(QEvent* event) override;

 private:
  CControlList controls_{*this};
};
