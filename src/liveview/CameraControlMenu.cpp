/*
 * Adds an ONVIF camera's commands to a pane menu. First come disabled lines for a refused password
 * and for a clock offset, then the clock sync, and then presets and home unless the camera is
 * learnt and has no PTZ. Each command holds the control only through a QPointer and is connected
 * with owner as its context, so a control that is gone makes the command do nothing. Results go to
 * the HUD: success only for the clock, failures through ShowCameraControlFailure.
 */
#include "liveview/CameraControlMenu.h"

#include <QMenu>
#include <QPointer>

#include "liveview/CameraControlText.h"
#include "liveview/PtzPresetsDialog.h"
#include "onvifcam/CameraControl.h"
#include "strings/Hud.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
QString Text(int id) { return QString::fromStdString(LoadText(id)); }

// A disabled action serves as a read-only state line; its object name lets it be found in the
// menu.
QAction* AddState(QMenu& menu, const QString& text, const char* name) {
  QAction* state = menu.addAction(text);
  state->setObjectName(QString::fromLatin1(name));
  state->setEnabled(false);
  return state;
}
}  // namespace

void AddCameraControlCommands(QMenu& menu, QWidget* owner, onvifcam::CameraControl& control) {
  menu.addSeparator();
  if (control.PasswordRefused()) AddState(menu, Text(TextId::kCameraPasswordRefused), "CameraPasswordRefusedState");
  if (control.ClockOff()) {
    // The offset is cut to whole seconds and put into the localized text's format.
    const int seconds = static_cast<int>(control.ClockOffset().count());
    AddState(menu, QString::asprintf(LoadText(TextId::kCameraClockOff).c_str(), seconds), "CameraClockOffState");
  }
  QPointer<onvifcam::CameraControl> guarded(&control);
  QAction* sync = menu.addAction(Text(TextId::kSyncCameraClock));
  sync->setObjectName(QStringLiteral("SyncCameraClockAction"));
  QObject::connect(sync, &QAction::triggered, owner, [guarded] {
    if (!guarded) return;
    guarded->SyncClock([](const onvif::CallResult& result) {
      if (result.ok())
        ShowHudSuccess(TextId::kCameraClockSynced);
      else
        ShowCameraControlFailure("clock", result);
    });
  });
  // A camera not learnt yet still gets presets and home.
  if (control.learnState() == onvifcam::LearnState::kLearnt && !control.HasPtz()) return;
  QAction* presets = menu.addAction(Text(TextId::kCameraPresets));
  presets->setObjectName(QStringLiteral("CameraPresetsAction"));
  QObject::connect(presets, &QAction::triggered, owner, [owner, guarded] {
    if (guarded) OpenPtzPresetsDialog(owner, *guarded);
  });
  QAction* home = menu.addAction(Text(TextId::kCameraHomePosition));
  home->setObjectName(QStringLiteral("CameraHomeAction"));
  QObject::connect(home, &QAction::triggered, owner, [guarded] {
    if (!guarded) return;
    // Only failures are shown; ShowCameraControlFailure returns at once on success.
    guarded->GoHome([](const onvif::CallResult& result) { ShowCameraControlFailure("home", result); });
  });
}
