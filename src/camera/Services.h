#pragma once
// The services the windows work with, built once by the application object
// (the composition root, src/app) and handed down to each window that needs
// them at its construction.  No window below the application looks them up
// anywhere else.  Tests build their own from real parts.  The record lives
// in the camera layer, the lowest below every window that takes it
// (liveview, home, settings, signin); it names the rest by declaration only.
//
// The objects themselves belong to the application: it creates them before
// the first window and destroys them after the last one, so a window may
// keep this record (a copy of the pointers) for its whole life.  A null
// member is a service the caller does without (see each member), except the
// process state and the camera list, which every window may take for granted.
//
// Threads: the record is copied on the user-interface thread; what each
// object allows is written on its own header.
class CCameraDB;
class CCameraList;
class CameraSessions;
class CameraServerTool;
class CloudTools;
class CommandChannel;
class SecretStore;
class ShellActions;
class SignedInAccount;
struct ProcessState;

struct Services {
  // The process's values: folders, the signed-in account's name and state,
  // the application settings.  Never null.
  ProcessState* state = nullptr;
  // Every camera of the signed-in account, in list order.  Never null.
  CCameraList* cameras = nullptr;
  // The one Camera.db connection; null: nothing is read or stored.
  CCameraDB* database = nullptr;
  // The account service client (sign-in, list refresh, rename); null: no
  // request can be made.  The cloud's accountTool, named on its own because
  // most windows need only it.
  CameraServerTool* accountTool = nullptr;
  // All four cloud clients and the camera firmware facts; null: no firmware
  // refresh and no update check.
  CloudTools* cloud = nullptr;
  // Where remembered passwords are kept; null: scrambled in Camera.db.
  SecretStore* secrets = nullptr;
  // The signed-in account's password; null: none is kept.
  SignedInAccount* account = nullptr;
  // Camera requests and their awaited answers; the cameras made from a
  // sign-in or a list refresh are given it.  Null: they send nothing.
  CommandChannel* commands = nullptr;
  // The open camera sessions: views attach to cameras and detach from them
  // through it, and it runs the reconnection poll and reaches the pending
  // commands for the grid; null: the grid opens no camera.
  CameraSessions* sessions = nullptr;
  // Shows folders and starts installers on the desktop; null: nothing is shown.
  ShellActions* shell = nullptr;
};
