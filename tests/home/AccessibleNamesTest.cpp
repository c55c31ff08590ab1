// A screen reader's walk over every window in every language: each
// interactive control (widget or windowless) has an accessible name, and a
// button that shows only a picture also has a tool tip.
#include <QAbstractButton>
#include <QAccessible>
#include <QTest>
#include <functional>

#include "HomeFixture.h"
#include "app/CMainFrame.h"
#include "app/CRavikView.h"
#include "app/SettingsWindowOpener.h"
#include "app/VideoLibrarySession.h"
#include "appsettings/CDlgAppSetting.h"
#include "camera/CMyCamera.h"
#include "camera/CameraSession.h"
#include "liveview/CVideoWndManager.h"
#include "settings/CDlgDeviceSetting.h"
#include "signin/CDlgSysLogin.h"
#include "strings/StringTable.h"
#include "update/CDlgAppUpgrade.h"

namespace {

// Roles a user can operate. Only nodes with these roles are counted and checked for a name.
bool Interactive(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::Tree:
    case QAccessible::List:
      return true;
    default:
      return false;
  }
}

// Text for a fault report: the object's class name and objectName, or "windowless" when the node
// has no QObject, then the numeric role and the node's screen position.
QString Describe(QAccessibleInterface* node) {
  QObject* object = node->object();
  const QString kind = object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("windowless");
  const QString name = object ? object->objectName() : QString();
  return QStringLiteral("%1 '%2' role %3 at %4,%5")
      .arg(kind, name)
      .arg(int(node->role()))
      .arg(node->rect().x())
      .arg(node->rect().y());
}

// Every nameless interactive control under `node`, and every picture-only
// button without a tool tip.
void Walk(QAccessibleInterface* node, int depth, QStringList& faults, int& checked) {
  // Stops at null or invalid nodes and below depth 40, which bounds the recursion however the tree
  // is built.
  if (!node || !node->isValid() || depth > 40) return;
  if (Interactive(node->role())) {
    ++checked;
    if (node->text(QAccessible::Name).trimmed().isEmpty()) faults << QStringLiteral("no name: ") + Describe(node);
    auto* button = qobject_cast<QAbstractButton*>(node->object());
    // A button with neither text nor tool tip shows only a picture, so a tool tip is demanded.
    if (button && button->text().isEmpty() && button->toolTip().isEmpty())
      faults << QStringLiteral("no tool tip: ") + Describe(node);
  }
  // A combo box's pop-up list belongs to the combo box, which is named.
  if (node->role() == QAccessible::ComboBox) return;
  // Children are visited depth first, after the node's own check.
  for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), depth + 1, faults, checked);
}

class AccessibleNamesTest : public HomeTest {};

TEST_F(AccessibleNamesTest, EveryInteractiveControlOfEveryWindowHasANameInEveryLanguage) {
  VideoLibrarySession library(cameras_);
  CMyCamera& camera = AddCamera("Porch", "RVKT-A-001");
  camera.StoreSettings(CameraSettings());
  // The pane shows the camera without a link: a session that never opens.
  CameraSession session(camera);
  // Every window is checked in each of these languages, including a right-to-left one.
  for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English, UiLanguage::Hebrew, UiLanguage::Polish}) {
    SetUiLanguage(language);
    SCOPED_TRACE(static_cast<int>(language));
    // A new main frame for each language, so all its texts are built after SetUiLanguage.
    auto frame = std::make_unique<CMainFrame>(TestServices(), MainFrameServices{}, Recorder());
    frame->setGeometry(40, 30, 1100, 800);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    CVideoWndManager* grid = frame->View()->Grid();
    // The first pane has no width until layout runs. The test waits up to 10 s before giving it
    // the session.
    ASSERT_TRUE(WaitUntilWithEvents([&] { return grid->Pane(0)->width() > 0; }, 10s));
    grid->Pane(0)->SetSession(&session);
    frame->View()->ShowSideButtons();

    // Each opener makes its window only when called, after the language is set. The camera
    // settings window is opened through the frame and then found as its child.
    std::vector<std::pair<const char*, std::function<QWidget*()>>> windows;
    windows.emplace_back("main frame", [&]() -> QWidget* { return frame.get(); });
    windows.emplace_back("camera settings", [&]() -> QWidget* {
      OpenCameraSettingsWindow(*frame, TestServices(), *grid->Pane(0));
      return frame->findChild<CDlgDeviceSetting*>();
    });
    windows.emplace_back("application settings", [&]() -> QWidget* { return new CDlgAppSetting(frame.get(), state_, {}); });
    windows.emplace_back("upgrade", [&]() -> QWidget* {
      return new CDlgAppUpgrade(frame.get(), "ravik_9.9.9.9.deb", {}, {});
    });
    windows.emplace_back("login", [&]() -> QWidget* { return new CDlgSysLogin(TestServices(), frame.get()); });
    for (auto& [title, open] : windows) {
      SCOPED_TRACE(title);
      QWidget* window = open();
      ASSERT_NE(window, nullptr);
      window->show();
      QTest::qWait(50);
      QStringList faults;
      int checked = 0;
      Walk(QAccessible::queryAccessibleInterface(window), 0, faults, checked);
      // The upgrade dialog only shows its progress.
      if (std::string(title) != "upgrade") {
        EXPECT_GT(checked, 1);
      }
      EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
      // The frame belongs to the unique_ptr. Every other window is closed and left to the event
      // loop to delete.
      if (window != frame.get()) {
        window->close();
        window->deleteLater();
      }
    }
    // Detaches the session, which outlives every frame, before the frame is destroyed.
    grid->Pane(0)->SetSession(nullptr);
    frame.reset();
    // Lets pending deleteLater deletions run before the next language.
    QTest::qWait(50);
  }
  // Puts English back for the tests that follow.
  SetUiLanguage(UiLanguage::English);
}

}  // namespace
