/*
 * Drives one installer upgrade from download to install. Start builds a progress callback for the
 * download thread that works only on copies: the shared Download state, the published claims and
 * the verifier. Each report comes back as a queued call to ShowProgress, ShowChecking or Checked,
 * and only while the dialog still exists. Checked either runs Install, which starts the install
 * command as a watched child process, or Fail, and InstallEnded accepts on success. The flags
 * finished_ and installing_ turn late reports and close requests into no-ops, and reject uses them
 * to decide whether closing needs a question first.
 */
#include "update/CDlgAppUpgrade.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <atomic>
#include <cstdio>

#include "cloud/CameraServerTool.h"
#include "cloud/CloudSettings.h"
#include "cloud/CloudTools.h"
#include "controls/Mirroring.h"
#include "controls/UiMetrics.h"
#include "platform/Folders.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "update/InstallCommand.h"
#include "update/InstallerDigest.h"
#include "util/Log.h"

namespace {
QString Text(int id) { return QString::fromStdString(LoadText(id)); }

constexpr char kInstallerExtension[] = ".deb";
}  // namespace

// What the download thread shares with the dialog: the cancel flag the
// dialog raises when it goes, and the last percentage handed over, so a
// fast download does not flood the user-interface thread.
struct CDlgAppUpgrade::Download {
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  // -2 is neither a real percentage nor the -1 for an unknown size, so the first running report
  // always gets through.
  int lastPercent = -2;  // download thread only
};

CDlgAppUpgrade::CDlgAppUpgrade(QWidget* owner, std::string fileName, PublishedInstaller published,
                               AppUpgradeEnv env)
    : QDialog(owner),
      fileName_(std::move(fileName)),
      published_(std::move(published)),
      env_(std::move(env)),
      download_(std::make_shared<Download>()) {
  setObjectName(QStringLiteral("AppUpgradeDialog"));
  setWindowTitle(Text(TextId::kAppUpgrade));
  setFixedSize(466, 159);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("progress1179"));
  PlaceWidget(bar_, QRect(18, 17, 393, 19));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  percentText_ = new QLabel(QStringLiteral("0%"), this);
  percentText_->setObjectName(QStringLiteral("label1128"));
  PlaceWidget(percentText_, QRect(418, 17, 30, 17));
  percentText_->setAlignment(Qt::AlignCenter);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("label1178"));
  PlaceWidget(status_, QRect(18, 69, 429, 58));
  status_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  status_->setWordWrap(true);
}

// Raising the shared flag lets the download thread see the cancel after the dialog is gone,
// because the Download object outlives the dialog through the shared pointer.
CDlgAppUpgrade::~CDlgAppUpgrade() { download_->cancel->store(true); }

void CDlgAppUpgrade::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (started_) return;
  started_ = true;
  Start();
}

void CDlgAppUpgrade::Start() {
  // Without a usable name or an MD5 to check against, nothing is downloaded; the rejection is
  // queued so that it happens after showEvent returns, and exec then yields Rejected.
  if (fileName_.size() <= 3 || published_.md5.empty()) {
    finished_ = true;
    QMetaObject::invokeMethod(this, [this] { QDialog::reject(); }, Qt::QueuedConnection);
    return;
  }
  localPath_ = env_.installFolder + fileName_;
  QPointer<CDlgAppUpgrade> guard(this);
  // The callback captures copies and a guard, never this, so the download thread never touches the
  // dialog's members.
  std::shared_ptr<Download> download = download_;
  const PublishedInstaller published = published_;
  auto verify = env_.verify;
  if (!verify) {
    // The keys are read on the download thread: a key file is still a file.
    verify = [keyFile = env_.updateKeyFile](const std::string& path, const PublishedInstaller& claims) {
      return InstallerRefusal(path, claims, LoadUpdateKeys(keyFile));
    };
  }
  // Runs on the download thread; only queued calls reach the dialog.
  auto hand = [guard](auto work) {
    QMetaObject::invokeMethod(
        qApp,
        [guard, work] {
          if (guard) work(guard.data());
        },
        Qt::QueuedConnection);
  };
  DownloadProgress progress = [download, published, verify, hand](int state, const std::string& path, int64_t total,
                                                                  int64_t done, void*) {
    switch (state) {
      case DownloadRunning: {
        // Without an announced length the total only follows what arrived
        // (done == total), which says nothing about how much is left.
        const int percent = total > 0 && done < total ? static_cast<int>(done * 100 / total) : -1;
        if (percent == download->lastPercent) return;
        download->lastPercent = percent;
        hand([percent](CDlgAppUpgrade* d) { d->ShowProgress(percent); });
        return;
      }
      case DownloadDone: {
        hand([](CDlgAppUpgrade* d) { d->ShowChecking(); });
        // Refused files are deleted here, before anything could run them.
        const std::string refusal = download->cancel->load() ? "the upgrade was cancelled" : verify(path, published);
        const bool verified = refusal.empty();
        if (!verified) {
          WriteLog("Update file %s refused: %s", path.c_str(), refusal.c_str());
          std::remove(path.c_str());
        }
        hand([verified](CDlgAppUpgrade* d) { d->Checked(verified); });
        return;
      }
      default:
        // Whatever arrived of a failed or cancelled download is of no use.
        if (!path.empty()) std::remove(path.c_str());
        hand([](CDlgAppUpgrade* d) { d->Checked(false); });
        return;
    }
  };
  const bool queued =
      env_.tool && env_.tool->StartDownload(this, env_.installerBase + fileName_, localPath_, std::move(progress),
                                            false, download_->cancel);
  if (!queued) Fail(Text(TextId::kUpdateFailed));
  status_->setText(Text(TextId::kDownloadingUpdate));
}

void CDlgAppUpgrade::ShowProgress(int percent) {
  // After a failure or once the install has begun, late download reports must not change the bar
  // or the status.
  if (finished_) return;
  percent_ = percent;
  if (percent < 0) {
    // No announced size: a moving bar says it works without inventing a figure.
    bar_->setRange(0, 0);
    percentText_->clear();
    status_->setText(Text(TextId::kDownloadingUpdate));
    return;
  }
  bar_->setRange(0, 100);
  bar_->setValue(percent);
  percentText_->setText(QStringLiteral("%1%").arg(percent));
  status_->setText(Text(TextId::kDownloadingUpdate) + QString::number(percent) + QLatin1Char('%'));
}

void CDlgAppUpgrade::ShowChecking() {
  if (finished_) return;
  // With percent_ at 100, reject closes at once without asking.
  percent_ = 100;
  bar_->setRange(0, 100);
  bar_->setValue(100);
  percentText_->setText(QStringLiteral("100%"));
  status_->setText(Text(TextId::kCheckingUpdate));
}

void CDlgAppUpgrade::Checked(bool verified) {
  if (finished_) return;
  // The flag is set before installing, so a duplicate report cannot start a second install.
  finished_ = true;
  if (verified) Install();
  else Fail(Text(TextId::kUpdateFailed));
}

void CDlgAppUpgrade::Install() {
  const QStringList words =
      InstallCommandWords(QString::fromStdString(env_.installCommand), QString::fromStdString(localPath_));
  // With no words to run, the end is reported as a command that never started (127).
  if (words.isEmpty()) {
    InstallEnded(kInstallCommandNotStarted);
    return;
  }
  installing_ = true;
  installer_ = new QProcess(this);
  installer_->setProgram(words.first());
  installer_->setArguments(words.mid(1));
  // The package manager's own report belongs where Ravik's output goes.
  installer_->setProcessChannelMode(QProcess::ForwardedChannels);
  installer_->setInputChannelMode(QProcess::ForwardedInputChannel);
  // Only FailedToStart is handled here, because Qt emits no finished for a program that never
  // started; every other end arrives through finished.
  connect(installer_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) InstallEnded(kInstallCommandNotStarted);
  });
  connect(installer_, &QProcess::finished, this, [this, program = words.first()](int code, QProcess::ExitStatus how) {
    // For example, pkexec exiting with 126 becomes kElevationRefused (5), and a crash becomes 128
    // plus the code.
    InstallEnded(InstallCommandError(program, how, code));
  });
  installer_->start();
}

void CDlgAppUpgrade::InstallEnded(int error) {
  installing_ = false;
  if (error == 0) {
    // Accepted makes RunAppUpgrade return true, which is what lets UpgradeThenClose close the
    // window.
    accept();
    return;
  }
  WriteLog("Failed to install update file, Error:%d\n", error);
  Fail(QString::asprintf("Failed to install update file, Error:%d\n", error));
}

QMessageBox* CDlgAppUpgrade::Ask(const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Question, Text(TextId::kUpdateHints), text,
                              QMessageBox::Ok | QMessageBox::Cancel, this);
  // open is window-modal and returns at once, so queued reports keep arriving while the box is up;
  // the box deletes itself when closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  return box;
}

void CDlgAppUpgrade::Fail(const QString& text) {
  finished_ = true;
  QMessageBox* box = Ask(text);
  box->setIcon(QMessageBox::Warning);
  // The base reject is called directly, so the close does not pass through the override's
  // question.
  connect(box, &QMessageBox::finished, this, [this] { QDialog::reject(); });
}

void CDlgAppUpgrade::reject() {
  if (installing_) return;
  // A finished run or a complete download has nothing left to lose, so the dialog closes without
  // asking.
  if (finished_ || percent_ == 100) {
    QDialog::reject();
    return;
  }
  QMessageBox* box = Ask(Text(TextId::kQuitWhileUpgrading));
  connect(box, &QMessageBox::finished, this, [this](int button) {
    // The download may have ended while the question was up; an install
    // that has begun since is not cut short.
    if (button == QMessageBox::Ok && !installing_) QDialog::reject();
  });
}

bool RunAppUpgrade(QWidget* owner, const AppUpdateOffer& offer, const AppUpgradeEnv& env) {
  // The offer's digest fills the md5 claim, followed by its sha256 and signature.
  CDlgAppUpgrade dialog(owner, offer.installName + kInstallerExtension, {offer.digest, offer.sha256, offer.signature},
                        env);
  return dialog.exec() == QDialog::Accepted;
}

std::function<void(QWidget*, const AppUpdateOffer&)> UpgradeThenClose(CloudTools* cloud, std::string installCommand,
                                                                     QWidget* window) {
  QPointer<QWidget> guard(window);
  return [cloud, command = std::move(installCommand), guard](QWidget* owner, const AppUpdateOffer& offer) {
    // Without cloud tools, OK does nothing.
    if (!cloud) return;
    AppUpgradeEnv env;
    env.tool = cloud->updateTool.get();
    // The folder, host and key file are read each time OK is pressed, not when the callback is
    // built.
    env.installFolder = GetInstallFolder();
    env.installerBase = InstallerBase();
    env.installCommand = command;
    env.updateKeyFile = GetCloudSettings().updateKeyFile;
    // The guard stops a close request to a window destroyed while the modal upgrade was running.
    if (RunAppUpgrade(owner, offer, env) && guard) guard->close();
  };
}
