#pragma once
// The application update check as the user meets it: the version document
// is fetched off the user-interface thread; back on it, a failure or "it is
// the latest version" is a HUD notice (none for the automatic check), and a
// newer version is a question (OK / Cancel) whose OK opens the upgrade.
//
// Threads: AppUpdateThread on the user-interface thread; it returns at once.
// The check runs on a thread of the cloud tools; its result is handed to the
// user-interface thread, where an owner that is gone by then drops it.
#include <QString>
#include <functional>

#include "cloud/AppUpdate.h"

class CloudTools;
class QWidget;

struct AppUpdateEnv {
  // The update tool and the check's thread; null: the document is never
  // obtained (as an unreachable server).
  CloudTools* cloud = nullptr;
  // Asks the question; true for OK.  Empty: a message box with OK and Cancel.
  std::function<bool(QWidget* owner, const QString& caption, const QString& text)> ask;
  // Runs the upgrade of the offer, modally over owner; empty: nothing follows OK.
  std::function<void(QWidget* owner, const AppUpdateOffer& offer)> runUpgrade;
};

// silent: 1 for the automatic check after start, 0 when the user asked.
void AppUpdateThread(QWidget* owner, int silent, AppUpdateEnv env);

// The question's text: the changes between the two fixed lines.
QString AppUpdateQuestion(const std::string& content);

// What the check's result leads to on the user-interface thread.
void ReportAppUpdate(QWidget* owner, int silent, int result, const AppUpdateOffer& offer, const AppUpdateEnv& env);
