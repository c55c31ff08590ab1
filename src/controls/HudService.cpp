#include "controls/HudService.h"

#include <QCoreApplication>
#include <QPointer>
#include <mutex>

#include "controls/MessageBoxHud.h"
#include "strings/StringTable.h"

namespace {
// Lock order: strings/Hud.cpp's service lock (held while our service runs), then this one.
std::mutex dispatcherLock;
QPointer<QObject> dispatcher;  // guarded by dispatcherLock; lives on the UI thread

// UI thread only.
QPointer<QWidget> hudOwner;
QPointer<CMessageBoxHud> current;

const QString kDefaultTitle = QStringLiteral("MessageBoxHud");

void HandleOnUiThread(const HudRequest& request) {
  if (current) current->close();
  current.clear();
  if (request.close || !hudOwner) return;
  const QString text = request.textId != 0 ? QString::fromStdString(LoadText(request.textId))
                                           : QString::fromStdString(request.text);
  const QString title = request.title.empty() ? kDefaultTitle : QString::fromStdString(request.title);
  auto* hud = new CMessageBoxHud(hudOwner, title, text, request.durationMs, request.style);
  hud->show();  // owned by the owner's window and deleted when it closes
  current = hud;
}
}  // namespace

void PostHudRequest(const HudRequest& request) {
  std::lock_guard<std::mutex> guard(dispatcherLock);
  if (!dispatcher) return;
  // The copy travels whole, so a later request cannot change what this one shows.
  QMetaObject::invokeMethod(dispatcher, [request] { HandleOnUiThread(request); },
                            Qt::QueuedConnection);
}

void InstallHudService() {
  {
    std::lock_guard<std::mutex> guard(dispatcherLock);
    if (!dispatcher) {
      auto* object = new QObject(QCoreApplication::instance());  // owned by the application
      object->setObjectName(QStringLiteral("HudDispatcher"));
      dispatcher = object;
    }
  }
  SetHudService(PostHudRequest);
}

void RemoveHudService() {
  SetHudService({});  // waits for a request being dispatched right now
  QObject* object = nullptr;
  {
    std::lock_guard<std::mutex> guard(dispatcherLock);
    object = dispatcher.data();
    dispatcher.clear();
  }
  delete object;  // queued requests addressed to it are dropped with it
  if (current) current->close();
}

QWidget* SetHudOwner(QWidget* owner) {
  QWidget* previous = hudOwner.data();
  hudOwner = owner;
  return previous;
}

QWidget* GetHudOwner() { return hudOwner.data(); }

CMessageBoxHud* CurrentHud() { return current.data(); }
