#pragma once
// The transient notice window: a borderless strip centred over its owner
// with one line of text and a success or error icon, a loading animation,
// or nothing; it closes itself after its duration or by its OK button.
// Created and closed only by the HUD service on the UI thread.
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include "strings/Hud.h"

class CPictureEx;
class CSkinButton;
class CSkinStatic;
class QProgressBar;
class QPushButton;

class CMessageBoxHud : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kOkId = 1;
  static constexpr int kTextId = 1055;
  static constexpr int kIconId = 1126;
  static constexpr int kProgressId = 1127;
  static constexpr int kAnimationId = 1144;
  static constexpr int kFrameWidth = 3;

  // `owner` is the window the notice is centred over; it must be alive.
  CMessageBoxHud(QWidget* owner, const QString& title, const QString& text, int durationMs,
                 HudStyle style);
  ~CMessageBoxHud() override;

  HudStyle Style() const { return style_; }
  QString Text() const;
  int DurationMs() const { return durationMs_; }
  bool IsCloseTimerRunning() const { return closeTimer_.isActive(); }

  // The parts, for owners that check the layout and for the review sheet.
  QPushButton* OkButton() const { return okButton_; }
  CSkinStatic* TextControl() const { return text_; }
  CSkinButton* IconButton() const { return icon_; }
  CPictureEx* Animation() const { return animation_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Arrange();
  void CentreOverOwner();

  QPointer<QWidget> owner_;
  HudStyle style_;
  int durationMs_;
  QTimer closeTimer_;
  QPushButton* okButton_;  // children: owned by this window
  CSkinStatic* text_;
  CSkinButton* icon_;
  QProgressBar* progress_;
  CPictureEx* animation_ = nullptr;
};
