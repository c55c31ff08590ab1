#pragma once
// A small window for a moving camera's presets: the list as the camera
// keeps it, go to the chosen one, save the current position under a name,
// remove the chosen one.  Every answer refreshes the list; a failure shows
// in the window in the user's words.
//
// Threads: user-interface thread.  Non-modal, it deletes itself when
// closed; an answer after the window or the camera's control has gone
// changes nothing.
#include <QDialog>
#include <QPointer>

#include "onvifcam/CameraControl.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class PtzPresetsDialog : public QDialog {
  Q_OBJECT

 public:
  PtzPresetsDialog(QWidget* parent, onvifcam::CameraControl& control);

  QListWidget* List() const { return list_; }
  QLabel* Status() const { return status_; }
  QLineEdit* NameField() const { return name_; }
  onvifcam::CameraControl* Control() const { return control_; }

 private:
  void Reload();
  void GoTo();
  void Save();
  void Remove();
 public:
  // The commands, as the buttons run them (tests press these).
  void GoToChosen() { GoTo(); }
  void SaveNamed() { Save(); }
  void RemoveChosen() { Remove(); }

 private:
  // The chosen preset's token, "" without one.
  QString ChosenToken() const;
  // Wraps a reply so it runs only while this window lives.
  std::function<void(const onvif::CallResult&)> Guarded(std::function<void(const onvif::CallResult&)> then);
  void ShowFailure(const onvif::CallResult& result);

  QPointer<onvifcam::CameraControl> control_;
  QListWidget* list_;
  QLineEdit* name_;
  QPushButton* goTo_;
  QPushButton* save_;
  QPushButton* remove_;
  QLabel* status_;
};

// Opens the window for `control`, or raises the one already open for it.
PtzPresetsDialog* OpenPtzPresetsDialog(QWidget* owner, onvifcam::CameraControl& control);
