#pragma once
// The windowless push buttons and the check box of the skinned hosts.
#include "controls/ControlBase.h"

// Press-and-release behaviour shared by CButtonEx and CImageButton.
// state: 0 normal, 1 hot, 2 pressed; also the frame shown.
class CPushControl : public CControlBase {
 public:
  CPushControl(IControlHost* host, int id, const QRect& bounds, const QString& text, bool visible,
               bool disabled);
  bool LoadImageFile(const QString& path) { return image_.Load(path); }
  bool MouseMove(int keyFlags, int x, int y) override;
  bool ButtonDown(int keyFlags, int x, int y) override;
  bool ButtonUp(int keyFlags, int x, int y) override;
  void Activate() override;
  int State() const { return state_; }
  const FramedImage& Image() const { return image_; }

 protected:
  FramedImage image_{4};
  int state_ = 0;
};

// Four-state picture drawn nine-part over the bounds, with a centred caption
// that moves 2 pixels right and down while pressed.
class CButtonEx : public CPushControl {
 public:
  using CPushControl::CPushControl;
  void Draw(QPainter& painter) override;
};

// Four-state picture stretched over the bounds, no caption.
class CImageButton : public CPushControl {
 public:
  using CPushControl::CPushControl;
  void Draw(QPainter& painter) override;
};

// state: 0 not ticked, 1 not ticked and hot, 2 ticked, 4 ticked and hot.
class CCheckButton : public CControlBase {
 public:
  CCheckButton(IControlHost* host, int id, const QRect& bounds, const QString& text, bool visible,
               bool disabled);
  bool LoadImageFile(const QString& path) { return image_.Load(path); }
  // Ignored while disabled; repaints when the value changed.
  void SetTicked(bool ticked);
  bool IsTicked() const { return ticked_; }
  int State() const { return state_; }
  bool MouseMove(int keyFlags, int x, int y) override;
  bool ButtonDown(int keyFlags, int x, int y) override;
  bool ButtonUp(int keyFlags, int x, int y) override;
  void Activate() override;
  void Draw(QPainter& painter) override;

 protected:
  QRect LayoutTextRect(const QRect& bounds) const override;

 private:
  int RestingState() const { return ticked_ ? 2 : 0; }
  int HotState() const { return ticked_ ? 4 : 1; }

  bool ticked_ = false;
  bool pressed_ = false;
  FramedImage image_{6};
  int state_ = 0;
};
