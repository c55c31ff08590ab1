// The login dialog against a real simulator: input checks, one request at a
// time, what a success stores and what a refusal clears.
#include <QDir>
#include <functional>
#include <QTest>

#include "SignInTestSupport.h"
#include "camera/CameraList.h"
#include "cloud/CameraServerTool.h"
#include "controls/CEditEx.h"
#include "controls/ControlButtons.h"
#include "signin/CDlgSysLogin.h"
#include "signin/StartupSignIn.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "support/DatabaseWriteLock.h"
#include "support/WindowLanguageChecks.h"

namespace {

constexpr int kWrongAccountOrPasswordText = 112;

class LoginDialogTest : public SignInTest {
 protected:
  // A dialog shown as the user sees it, with the fields filled in.
  std::unique_ptr<CDlgSysLogin> OpenDialog(const std::string& account, const std::string& password) {
    auto dialog = std::make_unique<CDlgSysLogin>(TestServices(), nullptr);
    dialog->show();
    dialog->AccountEdit()->SetText(QString::fromStdString(account));
    dialog->PasswordEdit()->SetText(QString::fromStdString(password));
    return dialog;
  }

  static void Click(CDlgSysLogin& dialog, int id) {
    const QRect bounds = dialog.ControlList().Find(id)->GetBounds();
    QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, bounds.center());
  }

  // Keeps the next sign-in request waiting, so the dialog is caught mid-request.
  static void DelayNextSignInReply(int ms) {
    Json::Value delay;
    delay["path"] = "/cameraServer2/v2/userLogin.api";
    delay["kind"] = "delay";
    delay["delayMs"] = ms;
    delay["count"] = 1;
    Sim().Control("/control/cloud/fault", delay);
  }

  // Conditions to wait for, on this test's process state.
  const std::function<bool()> SignedIn = [this] { return state_.loginState == LoginSignedIn; };
  const std::function<bool()> Settled = [this] { return state_.loginState != LoginRequesting; };
};

TEST_F(LoginDialogTest, InvalidInputIsReportedAndNothingIsSent) {
  auto dialog = OpenDialog("me@home", "123");
  Click(*dialog, kLoginSignInId);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], LoadText(102));
  EXPECT_EQ(state_.loginState, LoginUndecided);
  EXPECT_EQ(state_.loginUserName.Get(), "");
  EXPECT_FALSE(dialog->IsSigningInShown());
  EXPECT_EQ(SignInRequestCount(), 0);
}

TEST_F(LoginDialogTest, EnterPressedTwiceSendsOneRequest) {
  DelayNextSignInReply(1500);
  auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
  QTest::keyClick(dialog.get(), Qt::Key_Return);
  EXPECT_TRUE(dialog->IsSigningInShown());
  EXPECT_EQ(state_.loginState, LoginRequesting);
  QTest::keyClick(dialog.get(), Qt::Key_Enter);
  ASSERT_TRUE(WaitUntilWithEvents(SignedIn, 120s));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(SignInRequestCount(), 1);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(LoginDialogTest, SuccessStoresTheAccountAndListedCameras) {
  db_->SaveDeviceInfo("RVKS-STALE-ROW", "Gone", "x", "y", kOwnerUser, 8, 1, 0);
  db_->AddIOSendInfo("RVKS-000001-AAA", 0x300, 1, 10, 7);
  auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
  Click(*dialog, kLoginSignInId);
  ASSERT_TRUE(WaitUntilWithEvents(SignedIn, 120s));
  // Only the camera of a listed model; the unlisted and the typeless are skipped.
  ASSERT_EQ(cameras_.Size(), 1u);
  EXPECT_NE(cameras_.FindByUid("RVKS-000001-AAA"), nullptr);
  EXPECT_EQ(db_->GetVideoWndIndex("RVKS-STALE-ROW"), -1);
  EXPECT_EQ(db_->GetVideoWndIndex("RVKS-000002-BBB"), -1);
  EXPECT_EQ(db_->SweepIOSendInfo(1000000, nullptr, [](void*, const std::string&, int, int64_t) {}), 0);

  std::string user, password;
  int savePwdFlag = -1, autoLogin = -1;
  db_->ReadUserInfo(&user, &password, &savePwdFlag, &autoLogin);
  EXPECT_EQ(user, kOwnerUser);
  EXPECT_EQ(password, kOwnerPassword);
  EXPECT_EQ(savePwdFlag, 1);  // a fresh file remembers both by default
  EXPECT_EQ(autoLogin, 1);
  EXPECT_EQ(state_.loginUserName.Get(), kOwnerUser);
  EXPECT_EQ(account_.Password(), kOwnerPassword);
}

// Camera.db turns busy just as the account is remembered (another program
// takes its write lock while the secret store is asked): the dialog keeps
// running and stays in its request until the row is stored, then closes
// signed in.  Written on the user-interface thread, the row would hold the
// dialog until the lock's time-out and then fail.
TEST_F(LoginDialogTest, TheAccountIsStoredOffTheUserInterfaceThread) {
  struct LockingStore : MemorySecretStore {
    std::function<void()> onWrite;
    bool Write(const std::string& account, const std::string& password) override {
      if (onWrite) onWrite();
      return MemorySecretStore::Write(account, password);
    }
  };
  auto owned = std::make_unique<LockingStore>();
  LockingStore* store = owned.get();
  secrets_ = std::move(owned);
  std::unique_ptr<DatabaseWriteLock> lock;
  store->onWrite = [&] { lock = std::make_unique<DatabaseWriteLock>(db_->FilePath()); };
  auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
  Click(*dialog, kLoginSignInId);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return lock != nullptr; }, 120s));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(state_.loginState, LoginRequesting) << "the dialog closes once the account is stored";
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(lock->Count("userInfo", "userName", kOwnerUser), 0);

  lock->Release();
  ASSERT_TRUE(WaitUntilWithEvents(SignedIn, 120s));
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  std::string user;
  int savePwdFlag = -1;
  db_->ReadUserInfo(&user, nullptr, &savePwdFlag, nullptr);
  EXPECT_EQ(user, kOwnerUser);
  EXPECT_EQ(savePwdFlag, 1);
  EXPECT_EQ(store->entries[kOwnerUser], kOwnerPassword);
  EXPECT_EQ(account_.Password(), kOwnerPassword);
  EXPECT_EQ(lock->FailedOperations(), 0);
}

TEST_F(LoginDialogTest, ReplyWithoutCamerasClosesWithAnEmptyList) {
  auto dialog = OpenDialog(kEmptyUser, kEmptyPassword);
  Click(*dialog, kLoginSignInId);
  ASSERT_TRUE(WaitUntilWithEvents(SignedIn, 120s));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(cameras_.Size(), 0u);
}

TEST_F(LoginDialogTest, RefusalShowsTheServiceTextAndClearsTheAttempt) {
  auto dialog = OpenDialog(kOwnerUser, "wrong-pass");
  Click(*dialog, kLoginSignInId);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return Settled() && !messages_.empty(); }, 120s));
  EXPECT_EQ(messages_[0], "Wrong Account or Password");
  EXPECT_EQ(messages_[0], LoadText(kWrongAccountOrPasswordText));
  EXPECT_EQ(state_.loginState, LoginUndecided);
  EXPECT_EQ(state_.loginUserName.Get(), "");
  EXPECT_EQ(account_.Password(), "");
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !dialog->IsSigningInShown(); }, 120s));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(cameras_.Size(), 0u);
  std::string user = "untouched";
  db_->ReadUserInfo(&user, nullptr, nullptr, nullptr);
  EXPECT_EQ(user, "untouched");

  // The user can try again at once.
  dialog->PasswordEdit()->SetText(QString::fromLatin1(kOwnerPassword));
  Click(*dialog, kLoginSignInId);
  ASSERT_TRUE(WaitUntilWithEvents(SignedIn, 120s));
}

struct FailureCase {
  const char* name;
  int forcedRet;     // the service's "ret"; 0: the connection is dropped instead
  int textId;        // what the user reads
  bool attemptKept;  // loginUserName survives
};

TEST_F(LoginDialogTest, FailuresShowTheirTextAndOnlyNetworkCodesKeepTheAttempt) {
  const FailureCase cases[] = {
      {"network anomaly -2", -2, 122, true},
      {"network anomaly -3", -3, 122, true},
      {"unknown e-mail", 203, 111, false},
      {"connection dropped", 0, 122, false},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    Sim().Control("/control/cloud/clear");
    if (c.forcedRet != 0) {
      Json::Value forced;
      forced["endpoint"] = "userLogin.api";
      forced["ret"] = c.forcedRet;
      Sim().Control("/control/cloud/reply-code", forced);
    } else {
      Json::Value drop;
      drop["path"] = "/cameraServer2/v2/userLogin.api";
      drop["kind"] = "drop";
      drop["count"] = 1;
      Sim().Control("/control/cloud/fault", drop);
    }
    auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
    Click(*dialog, kLoginSignInId);
    ASSERT_TRUE(WaitUntilWithEvents([&] { return Settled() && !messages_.empty(); }, 120s));
    EXPECT_EQ(messages_[0], LoadText(c.textId));
    EXPECT_EQ(state_.loginState, LoginUndecided);
    EXPECT_EQ(state_.loginUserName.Get(), c.attemptKept ? kOwnerUser : "");
    // Only a successful sign-in hands the password to the account.
    EXPECT_EQ(account_.Password(), "");
    EXPECT_EQ(cameras_.Size(), 0u);
  }
}

TEST_F(LoginDialogTest, OnlyADifferentAccountResetsTheApplicationSettings) {
  ProcessState& state = state_;
  auto signIn = [&](const char* user, const char* password) {
    auto dialog = OpenDialog(user, password);
    Click(*dialog, kLoginSignInId);
    ASSERT_TRUE(WaitUntilWithEvents(SignedIn, 120s));
  };
  auto customise = [&] {
    state.autoHideTool = 0;
    state.autoHideToolTime = 17;
    state.autoRecordVideo = 1;
    state.savePicPath.Set("/custom/pictures/");
    db_->SaveAppSetting(0, 17, 1, "/custom/pictures/", "/custom/videos/");
  };

  signIn(kOwnerUser, kOwnerPassword);
  customise();
  signIn(kOwnerUser, kOwnerPassword);
  EXPECT_EQ(db_->GetAutoHideToolTime(), 17);
  EXPECT_EQ(state.autoHideToolTime, 17);
  EXPECT_EQ(db_->GetSavePicPath(), "/custom/pictures/");

  signIn(kPhoneUser, kPhonePassword);
  EXPECT_EQ(db_->GetAutoHideTool(), 1);
  EXPECT_EQ(db_->GetAutoHideToolTime(), 5);
  EXPECT_EQ(db_->GetAutoRecordVideo(), 0);
  EXPECT_EQ(state.autoHideTool, 1);
  EXPECT_EQ(state.autoHideToolTime, 5);
  EXPECT_EQ(state.autoRecordVideo, 0);
  EXPECT_NE(db_->GetSavePicPath(), "/custom/pictures/");
  EXPECT_EQ(db_->GetSavePicPath(), state.savePicPath.Get());
  EXPECT_TRUE(QDir(QString::fromStdString(state.savePicPath.Get())).exists());
  std::string user;
  db_->ReadUserInfo(&user, nullptr, nullptr, nullptr);
  EXPECT_EQ(user, kPhoneUser);
}

TEST_F(LoginDialogTest, RememberOffForgetsThePasswordAtTheNextOpening) {
  {
    auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
    Click(*dialog, kLoginRememberId);
    EXPECT_FALSE(dialog->RememberBox()->IsTicked());
    Click(*dialog, kLoginSignInId);
    ASSERT_TRUE(WaitUntilWithEvents(SignedIn, 120s));
  }
  int savePwdFlag = -1, autoLogin = -1;
  db_->ReadUserInfo(nullptr, nullptr, &savePwdFlag, &autoLogin);
  EXPECT_EQ(savePwdFlag, 0);
  EXPECT_EQ(autoLogin, 0);  // unticked with "Remember"

  CDlgSysLogin next(TestServices(), nullptr);
  EXPECT_EQ(next.AccountEdit()->GetText().toStdString(), kOwnerUser);
  EXPECT_EQ(next.PasswordEdit()->GetText(), QString());
  EXPECT_FALSE(next.RememberBox()->IsTicked());
  EXPECT_FALSE(next.AutoLogonBox()->IsTicked());
}

TEST_F(LoginDialogTest, CheckBoxesAreCoupledBothWays) {
  auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
  CCheckButton& remember = *dialog->RememberBox();
  CCheckButton& automatic = *dialog->AutoLogonBox();
  ASSERT_TRUE(remember.IsTicked());
  ASSERT_TRUE(automatic.IsTicked());

  Click(*dialog, kLoginRememberId);  // unticking "Remember" unticks "Automatic Logon"
  EXPECT_FALSE(remember.IsTicked());
  EXPECT_FALSE(automatic.IsTicked());
  Click(*dialog, kLoginAutoLogonId);  // ticking "Automatic Logon" ticks "Remember"
  EXPECT_TRUE(remember.IsTicked());
  EXPECT_TRUE(automatic.IsTicked());
  Click(*dialog, kLoginAutoLogonId);  // unticking "Automatic Logon" leaves "Remember"
  EXPECT_TRUE(remember.IsTicked());
  EXPECT_FALSE(automatic.IsTicked());
  Click(*dialog, kLoginRememberId);  // ticking "Remember" leaves "Automatic Logon"
  Click(*dialog, kLoginRememberId);
  EXPECT_FALSE(automatic.IsTicked());
}

// Where a key goes: the open editor of a field, else the dialog itself.
QWidget* KeyTarget(CDlgSysLogin& dialog) {
  for (CEditEx* edit : {dialog.AccountEdit(), dialog.PasswordEdit()})
    if (edit->IsEditing()) return edit->Editor();
  return &dialog;
}

TEST_F(LoginDialogTest, TabVisitsEveryControlWithAVisibleFocusAndSpaceActs) {
  auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
  Click(*dialog, kLoginAccountId);
  ASSERT_TRUE(dialog->AccountEdit()->IsEditing());
  const std::vector<int>& order = CDlgSysLogin::TabOrder();
  ASSERT_EQ(order.size(), 7u) << "both fields, both check boxes, Sign In, minimise, close";
  // Once round and back to the start; the framed control's surroundings
  // look different from when the focus is elsewhere.
  const QImage unfocused = dialog->grab().toImage();
  for (size_t step = 1; step <= order.size(); ++step) {
    const int id = order[step % order.size()];
    QTest::keyClick(KeyTarget(*dialog), Qt::Key_Tab);
    ASSERT_EQ(dialog->ControlList().FocusId(), id) << "step " << step;
    const bool field = id == kLoginAccountId || id == kLoginPasswordId;
    EXPECT_EQ(dialog->AccountEdit()->IsEditing(), id == kLoginAccountId);
    EXPECT_EQ(dialog->PasswordEdit()->IsEditing(), id == kLoginPasswordId);
    if (field) continue;
    const QImage focused = dialog->grab().toImage();
    const QRect around = dialog->ControlList().Find(id)->GetBounds().adjusted(-2, -2, 2, 2).intersected(dialog->rect());
    int changed = 0;
    for (int y = around.top(); y <= around.bottom(); ++y)
      for (int x = around.left(); x <= around.right(); ++x) changed += focused.pixel(x, y) != unfocused.pixel(x, y);
    EXPECT_GT(changed, around.width() + around.height()) << "no visible focus on control " << id;
  }
  // Shift+Tab goes back; Space ticks the focused check box.
  QTest::keyClick(KeyTarget(*dialog), Qt::Key_Backtab);
  EXPECT_EQ(dialog->ControlList().FocusId(), kLoginCloseId);
  while (dialog->ControlList().FocusId() != kLoginRememberId) QTest::keyClick(KeyTarget(*dialog), Qt::Key_Backtab);
  const bool ticked = dialog->RememberBox()->IsTicked();
  QTest::keyClick(KeyTarget(*dialog), Qt::Key_Space);
  EXPECT_NE(dialog->RememberBox()->IsTicked(), ticked);
  // Typed text is what gets sent.
  while (!dialog->AccountEdit()->IsEditing()) QTest::keyClick(KeyTarget(*dialog), Qt::Key_Backtab);
  QTest::keyClicks(dialog->AccountEdit()->Editor(), "abc");
  QTest::keyClick(dialog->AccountEdit()->Editor(), Qt::Key_Return);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], LoadText(282));
}

TEST_F(LoginDialogTest, EmptyFieldsShowTheirPlaceholders) {
  auto dialog = OpenDialog("", "");
  for (CEditEx* edit : {dialog->AccountEdit(), dialog->PasswordEdit()}) edit->EndEdit();
  EXPECT_EQ(dialog->AccountEdit()->Placeholder().toStdString(), LoadText(TextId::kAccountPlaceholder));
  EXPECT_EQ(dialog->PasswordEdit()->Placeholder().toStdString(), LoadText(TextId::kPasswordPlaceholder));
  const QImage empty = dialog->grab().toImage();
  dialog->PasswordEdit()->SetText(QStringLiteral("x"));
  const QImage filled = dialog->grab().toImage();
  // The hint is drawn where the text goes, and gone once there is text.
  const QRect hint = dialog->PasswordEdit()->TextBounds();
  int differing = 0;
  for (int y = hint.top(); y <= hint.bottom(); ++y)
    for (int x = hint.left() + 12; x <= hint.right(); ++x) differing += empty.pixel(x, y) != filled.pixel(x, y);
  EXPECT_GT(differing, 10);
  // The open editor shows the same hint.
  dialog->AccountEdit()->BeginEdit();
  EXPECT_EQ(dialog->AccountEdit()->Editor()->placeholderText(), dialog->AccountEdit()->Placeholder());
}

TEST_F(LoginDialogTest, TypingGoesToTheFirstFieldToFillWhenTheDialogOpens) {
  {  // Nothing stored: the account.
    CDlgSysLogin dialog(TestServices(), nullptr);
    dialog.show();
    EXPECT_TRUE(dialog.AccountEdit()->IsEditing());
    EXPECT_FALSE(dialog.PasswordEdit()->IsEditing());
  }
  {  // An account without its password: the password.
    db_->SaveUserInfo(kOwnerUser, "", "", 0, 0);
    CDlgSysLogin dialog(TestServices(), nullptr);
    dialog.show();
    EXPECT_FALSE(dialog.AccountEdit()->IsEditing());
    ASSERT_TRUE(dialog.PasswordEdit()->IsEditing());
    QTest::keyClicks(dialog.PasswordEdit()->Editor(), "typed");
    EXPECT_EQ(dialog.PasswordEdit()->GetText(), QString("typed"));
    EXPECT_EQ(dialog.AccountEdit()->GetText().toStdString(), kOwnerUser);
  }
}

TEST_F(LoginDialogTest, WindowButtons) {
  {  // Close: the user leaves.
    auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
    Click(*dialog, kLoginCloseId);
    EXPECT_EQ(state_.loginState, LoginLeave);
    EXPECT_FALSE(dialog->isVisible());
  }
  {  // Minimise without a main window only minimises.
    auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
    Click(*dialog, kLoginMinimiseId);
    EXPECT_EQ(state_.loginState, LoginUndecided);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isMinimized());
  }
  {  // Minimise with a main window puts the dialog away, still signed out.
    QWidget mainWindow;
    auto dialog = std::make_unique<CDlgSysLogin>(TestServices(), &mainWindow);
    dialog->show();
    Click(*dialog, kLoginMinimiseId);
    EXPECT_EQ(state_.loginState, LoginUndecided);
    EXPECT_FALSE(dialog->isVisible());
  }
}

TEST_F(LoginDialogTest, AReplyAfterTheUserClosedDoesNotUndoTheChoice) {
  DelayNextSignInReply(1500);
  auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
  Click(*dialog, kLoginSignInId);
  Click(*dialog, kLoginCloseId);
  EXPECT_EQ(state_.loginState, LoginLeave);
  dialog.reset();
  ASSERT_TRUE(WaitUntilWithEvents([this] { return !cloud_->accountTool->SignInRunning(); }, 120s));
  QApplication::processEvents();
  EXPECT_EQ(state_.loginState, LoginLeave);
  EXPECT_EQ(cameras_.Size(), 0u);
}

// Escape and the window manager's close mean what the Close button means,
// even while a request runs; its late reply changes nothing.
TEST_F(LoginDialogTest, EveryWayOfClosingMidRequestLeaves) {
  struct Case {
    const char* what;
    std::function<void(CDlgSysLogin&)> close;
  } cases[] = {
      {"Close button", [](CDlgSysLogin& d) { Click(d, kLoginCloseId); }},
      {"Escape", [](CDlgSysLogin& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"window manager close", [](CDlgSysLogin& d) { d.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_.loginState = LoginUndecided;
    DelayNextSignInReply(1500);
    auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
    Click(*dialog, kLoginSignInId);
    ASSERT_EQ(state_.loginState, LoginRequesting);
    c.close(*dialog);
    EXPECT_EQ(state_.loginState, LoginLeave);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    ASSERT_TRUE(WaitUntilWithEvents([this] { return !cloud_->accountTool->SignInRunning(); }, 120s));
    QApplication::processEvents();
    EXPECT_EQ(state_.loginState, LoginLeave);
    EXPECT_EQ(cameras_.Size(), 0u);
  }
}

// A reply for a dialog that was closed meanwhile does not count for the
// next dialog's attempt, even though that one is waiting for a reply too.
TEST_F(LoginDialogTest, AReplyForAClosedDialogChangesNothingInTheNextOne) {
  DelayNextSignInReply(1500);
  {
    auto first = OpenDialog(kOwnerUser, kOwnerPassword);
    Click(*first, kLoginSignInId);
    Click(*first, kLoginCloseId);
  }
  auto second = OpenDialog(kEmptyUser, kEmptyPassword);
  Click(*second, kLoginSignInId);
  ASSERT_TRUE(WaitUntilWithEvents(SignedIn, 120s));
  ASSERT_TRUE(WaitUntilWithEvents([this] { return !cloud_->accountTool->SignInRunning(); }, 120s));
  QApplication::processEvents();
  EXPECT_EQ(cameras_.Size(), 0u);  // the owner's camera never arrived
  EXPECT_EQ(db_->GetVideoWndIndex("RVKS-000001-AAA"), -1);
  std::string user;
  db_->ReadUserInfo(&user, nullptr, nullptr, nullptr);
  EXPECT_EQ(user, kEmptyUser);
  EXPECT_EQ(state_.loginUserName.Get(), kEmptyUser);
  EXPECT_EQ(SignInRequestCount(), 2);
}

// A server whose certificate cannot be trusted is named as such, not as a
// network fault.
TEST_F(LoginDialogTest, AnUntrustedServerIsNamed) {
  Json::Value cert;
  cert["expired"] = true;
  Sim().Control("/control/cloud/certificate", cert);
  auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
  Click(*dialog, kLoginSignInId);
  ASSERT_TRUE(WaitUntilWithEvents([&] { return Settled() && !messages_.empty(); }, 120s));
  EXPECT_EQ(messages_[0], LoadText(60002));
  EXPECT_EQ(state_.loginState, LoginUndecided);
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(LoginDialogTest, DraggingTheBackgroundMovesTheWindow) {
  auto dialog = OpenDialog(kOwnerUser, kOwnerPassword);
  const QPoint before = dialog->pos();
  QTest::mousePress(dialog.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
  QMouseEvent move(QEvent::MouseMove, QPointF(240, 90), dialog->mapToGlobal(QPointF(240, 90)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(dialog.get(), &move);
  QTest::mouseRelease(dialog.get(), Qt::LeftButton, Qt::NoModifier, QPoint(240, 90));
  EXPECT_EQ(dialog->pos() - before, QPoint(40, 30));
}

// Writes what the dialog looks like in every language into the build folder
// and checks that the named pictures and texts are where they belong.
TEST_F(LoginDialogTest, ScreenshotsInFourLanguages) {
  db_->SaveUserInfo(kOwnerUser, kOwnerPassword, "", 1, 0);
  const char* folder = std::getenv("RAVIK_SCREENSHOT_DIR");
  ASSERT_NE(folder, nullptr);
  QDir().mkpath(QString::fromLocal8Bit(folder));
  for (UiLanguage language : {UiLanguage::English, UiLanguage::Chinese, UiLanguage::Hebrew,
                              UiLanguage::Polish}) {
    SetUiLanguage(language);
    CDlgSysLogin dialog(TestServices(), nullptr);
    dialog.show();
    const QImage shot = dialog.grab().toImage();
    const QString path = QStringLiteral("%1/login-%2.png").arg(QString::fromLocal8Bit(folder),
                                                                QString::fromLatin1(UiLanguageCode(language)));
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
    EXPECT_EQ(shot.size(), QSize(CDlgSysLogin::kWidth, CDlgSysLogin::kHeight));
    // The border: a dark outer line and a lighter inner one.
    EXPECT_LT(qGray(shot.pixel(150, 0)), qGray(shot.pixel(150, 1)));
    // The sign-in button's picture differs from the band beside it.
    EXPECT_NE(shot.pixel(CDlgSysLogin::kWidth - 40, CDlgSysLogin::kHeight - 18),
              shot.pixel(CDlgSysLogin::kWidth - 120, CDlgSysLogin::kHeight - 18));
    EXPECT_FALSE(dialog.IsSigningInShown());
    EXPECT_EQ(dialog.RememberBox()->GetText().toStdString(), LoadText(157));
  }
  SetUiLanguage(UiLanguage::English);
}

// Every text whole in every language (the Polish check boxes grow, then
// wrap); in Hebrew the dialog reads from the right, each check box with its
// box on the right (a look at build/screenshots/he/login.png).
TEST_F(LoginDialogTest, EveryTextFitsAndHebrewIsMirrored) {
  window_checks::ExpectProjectFonts();
  for (UiLanguage language : window_checks::kLanguages) {
    SCOPED_TRACE(UiLanguageCode(language));
    window_checks::ScopedLanguage scoped(language);
    CDlgSysLogin dialog(TestServices(), nullptr);
    dialog.show();
    window_checks::ExpectTextsFit(&dialog, "login dialog");
    for (CCheckButton* box : {dialog.RememberBox(), dialog.AutoLogonBox()})
      EXPECT_LT(box->GetBounds().bottom(), CDlgSysLogin::kHeight - 36) << "above the band";
    EXPECT_FALSE(dialog.RememberBox()->GetBounds().intersects(dialog.AutoLogonBox()->GetBounds()));
    if (language != UiLanguage::Hebrew) continue;
    window_checks::ExpectRowsStartAtTheRight(&dialog, "login dialog");
    const QImage shot = dialog.grab().toImage();
    const QRect remember = dialog.RememberBox()->GetBounds();
    const QRect text = dialog.RememberBox()->TextRect();
    EXPECT_LT(dialog.AutoLogonBox()->GetBounds().right(), remember.left()) << "the first box at the right";
    EXPECT_EQ(text.left(), remember.left()) << "the text left of its box";
    EXPECT_LT(text.right(), remember.right() - 12);
    // The box picture differs from the background right of the text.
    EXPECT_NE(shot.pixel(remember.right() - 6, remember.top() + 8), shot.pixel(remember.left() - 4, remember.top() + 8));
    window_checks::SaveHebrewShot(&dialog, QStringLiteral("login"));
  }
}

}  // namespace
