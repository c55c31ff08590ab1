#pragma once
// The application settings dialog: toolbar hiding and its minutes, all-day
// recording, the snapshot and recording folders, and the grid's automatic
// stream quality.  There is no OK or Cancel: every change goes into the
// process state it is given at once (the panes and the grid worker read them
// from there) and the whole appSetting row is stored; automatic quality is
// kept in Ravik's own option table instead, so the appSetting row keeps the
// columns earlier releases gave it.
//
// Threads: the dialog lives on the user-interface thread.  The row is
// written on the writer given in the env, so a change never waits for the
// disk; each write carries the values of its moment, and the writer keeps
// their order, so the last change is what stays stored.
#include <QDialog>
#include <functional>

class CCameraDB;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class SerialWorker;
struct ProcessState;

struct AppSettingsEnv {
  // Where the row goes; null: nothing is stored.
  CCameraDB* database = nullptr;
  // Runs the writes; null: they run on the calling thread.
  SerialWorker* writer = nullptr;
  // Stops the recording of every pane (all-day recording turned off); the
  // application hands down the grid's way of doing it.  Empty: nothing stops.
  std::function<void()> stopAllRecording;
  // Asks the user for a folder (owner, title, the folder shown first); an
  // empty result leaves everything as it was.  Empty: the desktop's folder
  // chooser.
  std::function<QString(QWidget* owner, const QString& title, const QString& start)> chooseFolder;
};

class CDlgAppSetting : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMinMinutes = 1;
  static constexpr int kMaxMinutes = 60;

  // state: the settings shown and changed; it outlives the dialog.
  CDlgAppSetting(QWidget* parent, ProcessState& state, AppSettingsEnv env);

  // What the controls do.
  void ToggleAutoHide();
  void StepMinutes(int delta);  // +1 the up arrow, -1 the down arrow
  void ToggleAllDayRecording();
  void ChangePictureFolder();
  void ChangeVideoFolder();
  void ToggleAutoQuality();

  // For tests and screenshots.
  QCheckBox* AutoHideCheck() const { return autoHide_; }
  QCheckBox* AllDayCheck() const { return allDay_; }
  QLineEdit* MinutesEdit() const { return minutes_; }
  QLineEdit* PictureFolderEdit() const { return picFolder_; }
  QLineEdit* VideoFolderEdit() const { return videoFolder_; }
  QToolButton* UpArrow() const { return up_; }
  QToolButton* DownArrow() const { return down_; }
  QLabel* MinutesAfterLabel() const { return after_; }
  QCheckBox* AutoQualityCheck() const { return autoQuality_; }

 private:
  void BuildControls();
  void LayOutFirstLine();
  void Fill();
  void Store();
  // Asks for a folder; the chosen one with its "/" or empty.
  std::string ChooseFolder(const std::string& current);

  ProcessState& state_;
  AppSettingsEnv env_;
  QCheckBox* autoHide_ = nullptr;
  QLineEdit* minutes_ = nullptr;
  QWidget* spin_ = nullptr;
  QToolButton* up_ = nullptr;
  QToolButton* down_ = nullptr;
  QLabel* after_ = nullptr;
  QCheckBox* allDay_ = nullptr;
  QLineEdit* picFolder_ = nullptr;
  QLineEdit* videoFolder_ = nullptr;
  QCheckBox* autoQuality_ = nullptr;
};
