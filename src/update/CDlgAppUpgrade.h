#pragma once
// The application upgrade as the user meets it: a bar and a percentage while
// the offered installer downloads into the install folder, a note while its
// digests and signature are checked, then the install command on the verified file, after
// which the main window closes so the new version starts clean.  A failed
// download or check is one message; a refused or partial file is deleted and
// never installed.
//
// Threads: the dialog lives on the user-interface thread.  The download runs
// on the update tool's request thread, and the digest check after it there
// too, so neither waits on the user-interface thread; their reports are
// handed over as queued calls, which a dialog that is gone by then never
// sees.  Closing the dialog cancels its download.  The install command is a
// child process the dialog watches without waiting for it.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "cloud/AppUpdate.h"
#include "update/InstallerDigest.h"

class CameraServerTool;
class CloudTools;
class QLabel;
class QMessageBox;
class QProcess;
class QProgressBar;

struct AppUpgradeEnv {
  // Downloads the installer; null: the download cannot start.
  CameraServerTool* tool = nullptr;
  // Where the installer is written (ending in "/") and the URL its name is
  // appended to.
  std::string installFolder;
  std::string installerBase;
  // The install command; "<file>" stands for the installer (InstallCommandWords).
  std::string installCommand;
  // PEM file of a key trusted beside the built-in one (CloudSettings::updateKeyFile).
  std::string updateKeyFile;
  // Checks the downloaded file on the download thread and says why it is
  // refused (empty: accepted); empty: InstallerRefusal with the keys above.
  std::function<std::string(const std::string& path, const PublishedInstaller& published)> verify;
};

class CDlgAppUpgrade : public QDialog {
  Q_OBJECT
 public:
  // fileName: the installer's name in the folder and under the URL;
  // published: what the file must match.
  CDlgAppUpgrade(QWidget* owner, std::string fileName, PublishedInstaller published, AppUpgradeEnv env);
  // Cancels a download still running.
  ~CDlgAppUpgrade() override;

  // -1 while the size is unknown (the bar is busy), else 0 to 100.
  int Percent() const { return percent_; }
  bool Installing() const { return installing_; }
  QProgressBar* ProgressBar() const { return bar_; }
  QLabel* PercentLabel() const { return percentText_; }
  QLabel* StatusLabel() const { return status_; }
  // The installer's path in the install folder.
  const std::string& LocalPath() const { return localPath_; }

 public slots:
  // A close request (the caption's button, Escape): at once when the
  // download is complete or over, after a question while it runs; ignored
  // while the install command runs, which must not be cut short.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Download;

  void Start();
  void ShowProgress(int percent);
  void ShowChecking();
  void Checked(bool verified);
  void Install();
  void InstallEnded(int error);
  // Shows text with the update caption; either button closes the dialog.
  void Fail(const QString& text);
  QMessageBox* Ask(const QString& text);

  const std::string fileName_;
  const PublishedInstaller published_;
  const AppUpgradeEnv env_;
  std::string localPath_;
  std::shared_ptr<Download> download_;  // shared with the download thread

  QProgressBar* bar_ = nullptr;  // children: Qt parent ownership
  QLabel* percentText_ = nullptr;
  QLabel* status_ = nullptr;
  QProcess* installer_ = nullptr;

  bool started_ = false;
  bool finished_ = false;  // every end: failed, or the install begun
  bool installing_ = false;
  int percent_ = 0;
};

// Runs the upgrade of offer modally over owner (the installer is the offered
// name plus ".deb"); true when the install command succeeded, after which
// the caller closes the main window.
bool RunAppUpgrade(QWidget* owner, const AppUpdateOffer& offer, const AppUpgradeEnv& env);

// What OK on the update question starts in the application (the check's
// runUpgrade): the upgrade with cloud's update tool, the installer host and
// the install folder of this moment, and the install command; then, once
// installed, a close request to window (if it still exists) so the new
// version starts clean.  The extra update key is the cloud settings' one.
std::function<void(QWidget* owner, const AppUpdateOffer& offer)> UpgradeThenClose(CloudTools* cloud,
                                                                                  std::string installCommand,
                                                                                  QWidget* window);
