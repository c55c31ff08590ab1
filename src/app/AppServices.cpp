/*
 * Builds the record for the windows from the owned objects. Members held by value are passed by
 * address and owned objects by raw pointer, so the record stays valid only while this object
 * lives. accountTool is null until cloud exists.
 */
#include "app/AppServices.h"

#include "camera/CameraSessions.h"
#include "camera/CommandChannel.h"
#include "cloud/CloudTools.h"
#include "platform/SecretStore.h"
#include "platform/ShellActions.h"
#include "store/CameraDB.h"

AppServices::AppServices() = default;
AppServices::~AppServices() = default;

Services AppServices::ForWindows() {
  return {.state = &state,
          .cameras = &cameras,
          .database = database.get(),
          .accountTool = cloud ? cloud->accountTool.get() : nullptr,
          .cloud = cloud.get(),
          .secrets = secrets.get(),
          .account = &account,
          .commands = commands.get(),
          .sessions = sessions.get(),
          .shell = shell.get()};
}
