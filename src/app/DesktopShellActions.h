#pragma once
// Shell actions with the desktop's own folder opening (QDesktopServices
// honours portals and the user's file-manager choice); elevation as in the
// platform layer.  CRavikApp installs it once the GUI application exists.
#include "platform/ShellActions.h"

class DesktopShellActions : public SystemShellActions {
 public:
  bool OpenFolder(const std::string& folder) override;
};
