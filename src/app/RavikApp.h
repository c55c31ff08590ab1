#pragma once
// The application object: brings the process up in a fixed order, runs the
// event loop and releases everything in the reverse order.
//
// Start-up (InitInstance), each step a method so later subsystems slot in:
//   language (the guard's message is already in the user's language)
//   → single-instance guard → log writer + old-folder clean-up → crash handler
//   → folders → layout direction and locale → process state (install folder,
//   Camera.db, settings, deployment) → sign-in → video library → main window.
// It is the composition root: the services object (AppServices) is built
// here and handed down to the windows as they are made.
// Shutdown (ExitInstance) skips whatever was never created, so it is safe
// after a start-up that ended early (a second copy never opens the database
// or the log).
//
// Threads: user-interface thread only.
#include "app/AppServices.h"
#include "platform/DeploymentSettings.h"
#include "platform/Language.h"
#include "platform/SingleInstance.h"
#include "store/StoreRecords.h"

#include <memory>
#include <string>

class CLogFile;
class QApplication;
class QMainWindow;
class QuitOnSignal;

class CRavikApp {
 public:
  CRavikApp(int& argc, char** argv);
  ~CRavikApp();
  CRavikApp(const CRavikApp&) = delete;
  CRavikApp& operator=(const CRavikApp&) = delete;

  // Start-up, event loop, shutdown; the process exit status.
  int Run();

 private:
  bool InitInstance();
  void ExitInstance();

  bool AcquireSingleInstance();
  void StartLogging();
  void InstallCrashFilter();
  void SetUpFolders();
  void ApplyLanguageLayout();
  bool SetUpProcessState();
  bool SignIn();
  void CreateMainWindow();

  // Shown in a message box (when a screen can show one) and on stderr.
  void ShowStartupMessage(const std::string& text);

  std::unique_ptr<QApplication> application_;
  LanguageChoice language_;
  SingleInstanceGuard instanceGuard_;
  std::unique_ptr<CLogFile> logFile_;
  AppServices services_;
  SysConfigInfo sysConfig_;
  DeploymentSettings deployment_;
  std::unique_ptr<QMainWindow> mainWindow_;
  std::unique_ptr<QuitOnSignal> quitOnSignal_;
  int exitCode_ = 0;
};
