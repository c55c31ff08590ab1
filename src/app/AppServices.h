#pragma once
// The services object: everything the windows work with, owned in one place
// by the application object, which builds it step by step during start-up
// and tears it down in the reverse order at shutdown.  The windows receive
// the Services record (camera/Services.h) made from it; none of them looks a
// service up anywhere else.
//
//
// Threads: built, read and torn down on the user-interface thread; each
// object's own header says what other threads may do with it.
#include <memory>

#include "app/VideoLibrarySession.h"
#include "camera/CameraList.h"
#include "camera/Services.h"
#include "cloud/SignedInAccount.h"
#include "state/ProcessState.h"

class CCameraDB;
class CommandChannel;
class CameraSessions;
class CloudTools;
class ShellActions;
class SecretStore;

struct AppServices {
  AppServices();
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  ProcessState state;                      // folders, the account's name and state, the settings
  std::unique_ptr<CCameraDB> database;     // Camera.db, the one connection
  std::unique_ptr<CloudTools> cloud;       // the four cloud clients
  std::unique_ptr<CommandChannel> commands;  // keeps its pending entries in database
  CCameraList cameras;  // the signed-in account's cameras (emptied before the channel goes)
  std::unique_ptr<CameraSessions> sessions;  // the open camera sessions (before the channel goes)
  std::unique_ptr<ShellActions> shell;       // the desktop's folder and installer actions
  std::unique_ptr<SecretStore> secrets;    // remembered passwords
  SignedInAccount account;                 // the signed-in account's password
  std::unique_ptr<VideoLibrarySession> videoLibrary;  // while a main window may exist

  // The record handed down to the windows.
  Services ForWindows();
};
