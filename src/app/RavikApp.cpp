#include "app/RavikApp.h"

#include "app/CMainFrame.h"
#include "app/DesktopShellActions.h"
#include "app/LogFile.h"
#include "app/QuitOnSignal.h"
#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/CameraSessions.h"
#include "camera/CommandChannel.h"
#include "cloud/CloudSettings.h"
#include "cloud/CloudTools.h"
#include "controls/UiMetrics.h"
#include "platform/AppIdentity.h"
#include "platform/CrashHandler.h"
#include "platform/Folders.h"
#include "platform/SecretStore.h"
#include "signin/StartupSignIn.h"
#include "store/AppStore.h"
#include "store/CameraDB.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "util/FileSystem.h"
#include "util/Log.h"
#include "util/ThreadSignalStack.h"
#include "util/Versions.h"
#include "videolib/VelmorVideoSDK.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdio>
#include <thread>

namespace {

// Platforms without a screen cannot show a box anyone could close.
bool CanShowMessageBox() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void ApplyCloudSettings(const DeploymentSettings& deployment) {
  CloudSettings cloud = GetCloudSettings();
  cloud.accountHost = deployment.cloudHost;
  cloud.accountPort = deployment.cloudPort;
  cloud.secondModelHost = deployment.updateHost;
  cloud.secondModelPort = deployment.updatePort;
  cloud.installerHost = deployment.installerHost;
  cloud.installerPort = deployment.installerPort;
  cloud.caFile = deployment.caFile;
  cloud.updateKeyFile = deployment.updateKeyFile;
  SetCloudSettings(cloud);
}

// A camera upgrading in server mode is told the update server's dotted IPv4
// address.  A host name is resolved on a short thread of its own (a lookup
// may take seconds); until it ends, a server-mode upgrade is not sent.
void AnnounceUpgradeServer(const std::string& host) {
  in_addr parsed{};
  if (inet_pton(AF_INET, host.c_str(), &parsed) == 1) {
    SetUpgradeServer(host, host);
    return;
  }
  std::thread([host] {
    ThreadSignalStack signalStack;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
      WriteLog("update server %s has no IPv4 address; cameras cannot upgrade from it", host.c_str());
      return;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    SetUpgradeServer(host, text);
  }).detach();
}

}  // namespace

CRavikApp::CRavikApp(int& argc, char** argv)
    : application_(std::make_unique<QApplication>(argc, argv)), instanceGuard_(appName) {
  QCoreApplication::setApplicationName(QString::fromLatin1(appName));
  QCoreApplication::setApplicationVersion(QString::fromStdString(GetFileVersionText()));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopEntryId()));
  // The installed package puts the icon into the hicolor theme; a build tree
  // has none and keeps the platform's default.
  QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ravik")));
}

CRavikApp::~CRavikApp() {
  // Windows go before the application object that owns their platform resources.
  mainWindow_.reset();
}

int CRavikApp::Run() {
  if (InitInstance()) exitCode_ = QApplication::exec();
  ExitInstance();
  return exitCode_;
}

bool CRavikApp::InitInstance() {
  language_ = ApplyLanguageFromEnvironment();
  services_.state.chineseUi = language_.chineseUi ? 1 : 0;
  if (!AcquireSingleInstance()) return false;
  // A quit request during start-up is kept until the event loop runs.
  quitOnSignal_ = std::make_unique<QuitOnSignal>(services_.state);
  StartLogging();
  InstallCrashFilter();
  SetUpFolders();
  ApplyLanguageLayout();
  if (!SetUpProcessState()) return false;
  if (!SignIn()) return false;
  CreateMainWindow();
  return true;
}

bool CRavikApp::AcquireSingleInstance() {
  if (instanceGuard_.TryAcquire()) return true;
  // The running copy is left alone; this one ends quietly with success.
  ShowStartupMessage(LoadText(TextId::kProductTitle) + LoadText(TextId::kAlreadyRunning));
  exitCode_ = 0;
  return false;
}

void CRavikApp::StartLogging() {
  const std::string dataFolder = GetDataFolder();
  logFile_ = std::make_unique<CLogFile>(appName, "log", dataFolder);
  logFile_->InstallAsLogSink();
  logFile_->RemoveOldDayFolders();
}

void CRavikApp::InstallCrashFilter() {
  InstallCrashHandler({GetFileVersionText(), logFile_->RootFolder(), logFile_->FileName(), logFile_->RootFolder()});
}

void CRavikApp::SetUpFolders() {
  ProcessState& state = services_.state;
  state.dataFolder.Set(GetDataFolder());
  state.programFolder.Set(GetProgramFolder());
  state.resourceFolder.Set(GetResourceFolder());
  // The skinned controls load their pictures from the same folder.
  SetResourceFolder(QString::fromStdString(state.resourceFolder.Get()));
}

void CRavikApp::ApplyLanguageLayout() {
  QLocale::setDefault(QLocale(QString::fromLatin1(language_.localeName)));
  QGuiApplication::setLayoutDirection(language_.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

bool CRavikApp::SetUpProcessState() {
  ProcessState& state = services_.state;
  // No download of an earlier run survives a restart.
  const std::string installFolder = GetInstallFolder();
  state.installFolder.Set(installFolder);
  DeleteFolderTree(installFolder);

  CameraStoreOpenResult opened = OpenCameraStore(state.dataFolder.Get());
  if (!opened.db) {
    WriteLog("Camera.db unusable: %s", opened.errorText.c_str());
    ShowStartupMessage(opened.errorText);
    exitCode_ = 1;
    return false;
  }
  if (!opened.setAsidePath.empty()) WriteLog("Damaged Camera.db kept as %s", opened.setAsidePath.c_str());
  services_.database = std::move(opened.db);
  // Camera commands wait for their answers as IOSendInfo rows.
  services_.commands = std::make_unique<CommandChannel>(services_.database.get(), services_.cameras);
  services_.sessions = std::make_unique<CameraSessions>(services_.cameras, services_.commands.get());

  deployment_ = DeploymentSettings::Load();
  ApplyCloudSettings(deployment_);
  AnnounceUpgradeServer(deployment_.installerHost);
  apiSetLinkServer(deployment_.linkServer.c_str());
  apiSetCameraPinFile((GetDataFolder() + "CameraPins.txt").c_str());
  services_.cloud = std::make_unique<CloudTools>();

  // The defaults are created only when appSetting names no folder of its own.
  LoadStoredSettings(*services_.database, sysConfig_, state, DefaultPicFolderPath(), DefaultVideoFolderPath());
  SetSkinColor(sysConfig_.skinColor);

  services_.shell = std::make_unique<DesktopShellActions>();
  return true;
}

bool CRavikApp::SignIn() {
  services_.secrets = OpenDesktopSecretStore();
  return SignInAtStartup(services_.ForWindows());
}

void CRavikApp::CreateMainWindow() {
  // Up before the view asks the library for its first object.
  services_.videoLibrary = std::make_unique<VideoLibrarySession>(services_.cameras);
  MainFrameServices windows;
  windows.installCommand = deployment_.installCommand;
  mainWindow_ = CreateMainFrame(services_.ForWindows(), std::move(windows));
  mainWindow_->setWindowTitle(QString::fromStdString(LoadText(TextId::kProductTitle)));
  mainWindow_->showMaximized();
}

void CRavikApp::ExitInstance() {
  quitOnSignal_.reset();
  // The grid stops its worker and stores the panes and the layout; the
  // cameras and the library go after it.
  mainWindow_.reset();
  services_.videoLibrary.reset();
  instanceGuard_.Release();
  services_.secrets.reset();
  services_.account.Forget();
  services_.cloud.reset();  // their request threads may still write to the database
  // Sessions still open (none after the grid closed its panes) end before
  // their cameras; cameras signed in for a main window that never came (a
  // quit during start-up) go before the store they were listed in.
  services_.sessions.reset();
  services_.cameras.Clear();
  if (services_.database) {
    services_.commands.reset();
    const std::string failure = CloseCameraStore(services_.database, sysConfig_);
    if (!failure.empty()) WriteLog("%s", failure.c_str());
  }
  logFile_.reset();
}

void CRavikApp::ShowStartupMessage(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  if (CanShowMessageBox())
    QMessageBox::information(nullptr, QString::fromStdString(LoadText(TextId::kProductTitle)), QString::fromStdString(text));
}
