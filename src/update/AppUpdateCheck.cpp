#include "update/AppUpdateCheck.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "cloud/CloudTools.h"
#include "strings/Hud.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
constexpr int kNoticeMs = 3000;

QString Text(int id) { return QString::fromStdString(LoadText(id)); }

bool AskWithMessageBox(QWidget* owner, const QString& caption, const QString& text) {
  return QMessageBox::question(owner, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
         QMessageBox::Ok;
}
}  // namespace

QString AppUpdateQuestion(const std::string& content) {
  // The colon is the full-width one in every language.
  return QStringLiteral("%1\uFF1A\n%2\n\n%3")
      .arg(Text(TextId::kUpdateContent), QString::fromStdString(content), Text(TextId::kAskDownloadLatest));
}

void ReportAppUpdate(QWidget* owner, int silent, int result, const AppUpdateOffer& offer, const AppUpdateEnv& env) {
  switch (result) {
    case kAppUpdateOffered: {
      // Asked even when silent: a newer version is worth the interruption.
      const QString caption = Text(TextId::kUpdateHints);
      const QString question = AppUpdateQuestion(offer.content);
      const bool ok = env.ask ? env.ask(owner, caption, question) : AskWithMessageBox(owner, caption, question);
      if (ok && env.runUpgrade) env.runUpgrade(owner, offer);
      break;
    }
    case kAppUpdateCurrent:
      if (!silent) ShowHudSuccess(std::string(), LoadText(TextId::kIsLatestVersion), kNoticeMs);
      break;
    default:
      if (!silent) ShowHudError(std::string(), LoadText(TextId::kLatestVersionFailed), kNoticeMs);
      break;
  }
}

void AppUpdateThread(QWidget* owner, int silent, AppUpdateEnv env) {
  if (!env.cloud) {
    ReportAppUpdate(owner, silent, kAppUpdateUnknown, AppUpdateOffer(), env);
    return;
  }
  QPointer<QWidget> guard(owner);
  CloudTools* cloud = env.cloud;
  cloud->StartAppUpdateCheck([guard, silent, env = std::move(env)](int result, const AppUpdateOffer& offer) {
    // The application object outlives the cloud tools, whose end waits for
    // this thread; the owner is looked at only on its own thread.
    QMetaObject::invokeMethod(
        qApp,
        [guard, silent, env, result, offer] {
          if (guard) ReportAppUpdate(guard, silent, result, offer, env);
        },
        Qt::QueuedConnection);
  });
}
