#include "signin/CDlgSysLogin.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "cloud/CameraServerTool.h"
#include "cloud/SignedInAccount.h"
#include "controls/AreaControls.h"
#include "controls/CEditEx.h"
#include "controls/CPictureEx.h"
#include "controls/CSkinStatic.h"
#include "controls/ControlButtons.h"
#include "controls/Mirroring.h"
#include "controls/UiMetrics.h"
#include "signin/LoginInput.h"
#include "signin/RememberedAccount.h"
#include "signin/SignInOutcome.h"
#include "signin/SignInServices.h"
#include "state/ProcessState.h"
#include "store/CameraDB.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "util/Log.h"
#include "util/Versions.h"

namespace {

// The part of a dialog the request thread may reach; its request numbers are
// the dialog's sign-in attempts.
using LoginDialogLink = ReplyGuard<CDlgSysLogin>;

constexpr int W = CDlgSysLogin::kWidth;
constexpr int H = CDlgSysLogin::kHeight;
constexpr int kClick = 2;

QString Text(int id) { return QString::fromStdString(LoadText(id)); }

// Moves loginState on only from the value this attempt set, so that a reply
// arriving after the user closed the dialog (0) cannot undo the choice.
bool LeaveRequestingState(ProcessState& state, int next) {
  int expected = LoginRequesting;
  return state.loginState.compare_exchange_strong(expected, next);
}

}  // namespace

CDlgSysLogin::CDlgSysLogin(const Services& services, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      services_(services),
      link_(std::make_shared<LoginDialogLink>(this)),
      font_(MakeUiFont(14, 500)) {
  services_.state->loginState = LoginUndecided;
  setObjectName(QStringLiteral("CDlgSysLogin"));
  setWindowTitle(Text(TextId::kProductTitle));
  setFont(font_);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);  // the background image covers everything
  resize(W, H);
  setMinimumSize(W, H);
  CreateControls();
  LoadStoredAccount();
  ShowSigningIn(false);
}

CDlgSysLogin::~CDlgSysLogin() { link_->Forget(); }

void CDlgSysLogin::CreateControls() {
  background_.LoadFromFile(ResourcePath(QStringLiteral("Login_bk.bmp")));

  auto* band = controls_.Add(std::make_unique<CArea>(this, kLoginBandId, RectLTRB(0, H - 36, W, H),
                                                     QString(), true, false));
  band->SetFillColor(QColor(0x80, 0x80, 0x80));
  band->SetTransparency(88, 88);

  auto* closeButton = controls_.Add(std::make_unique<CImageButton>(
      this, kLoginCloseId, RectLTRB(W - 39, 0, W, 20), QString(), true, false));
  closeButton->LoadImageFile(ResourcePath(QStringLiteral("Login_close.png")));
  closeButton->SetAccessibleName(Text(TextId::kClose));
  closeButton->SetToolTip(Text(TextId::kClose));
  auto* minButton = controls_.Add(std::make_unique<CImageButton>(
      this, kLoginMinimiseId, RectLTRB(W - 67, 0, W - 39, 20), QString(), true, false));
  minButton->LoadImageFile(ResourcePath(QStringLiteral("Login_min.png")));
  minButton->SetAccessibleName(Text(TextId::kMinimise));
  minButton->SetToolTip(Text(TextId::kMinimise));

  auto* head = controls_.Add(std::make_unique<CPhotoFrame>(this, kLoginHeadId,
                                                           RectLTRB(16, 139, 103, 226), QString(),
                                                           true, false));
  head->LoadImageFile(ResourcePath(QStringLiteral("Login_head.png")));
  head->LoadFrameImage(ResourcePath(QStringLiteral("Login_head_bk.png")));

  accountEdit_ = controls_.Add(std::make_unique<CEditEx>(
      this, kLoginAccountId, RectLTRB(113, 141, 304, 169), QString(), true, false, false));
  accountEdit_->LoadImageFile(ResourcePath(QStringLiteral("Login_edit_bk.png")));
  accountEdit_->SetPlaceholder(Text(TextId::kAccountPlaceholder));
  passwordEdit_ = controls_.Add(std::make_unique<CEditEx>(
      this, kLoginPasswordId, RectLTRB(113, 174, 304, 202), QString(), true, false, true));
  passwordEdit_->LoadImageFile(ResourcePath(QStringLiteral("Login_edit_bk.png")));
  passwordEdit_->SetPlaceholder(Text(TextId::kPasswordPlaceholder));

  rememberBox_ = controls_.Add(std::make_unique<CCheckButton>(
      this, kLoginRememberId, RectLTRB(113, 207, 213, 224), Text(TextId::kRemember), true, false));
  rememberBox_->LoadImageFile(ResourcePath(QStringLiteral("Login_CheckBox.png")));
  autoLogonBox_ = controls_.Add(std::make_unique<CCheckButton>(
      this, kLoginAutoLogonId, RectLTRB(234, 207, 354, 224), Text(TextId::kAutomaticLogon), true, false));
  autoLogonBox_->LoadImageFile(ResourcePath(QStringLiteral("Login_CheckBox.png")));
  // Longer translations widen a box toward the next one (or the edge), then
  // wrap above the band.
  rememberBox_->SetGrowLimit(RectLTRB(113, 207, 230, H - 38));
  autoLogonBox_->SetGrowLimit(RectLTRB(234, 207, W - 4, H - 38));

  auto* signIn = controls_.Add(std::make_unique<CButtonEx>(
      this, kLoginSignInId, RectLTRB(W - 76, H - 31, W - 7, H - 5), Text(TextId::kSignIn), true, false));
  signIn->LoadImageFile(ResourcePath(QStringLiteral("Login_btn.png")));

  titleText_ = new CSkinStatic(this, kLoginTitleId);
  PlaceWidget(titleText_, RectLTRB(2, 2, 150, 20));
  titleText_->SetLabel(QStringLiteral("%1(%2)").arg(Text(TextId::kProductTitle),
                                                    QString::fromStdString(GetFileVersionText())),
                       0, Qt::white);
  titleText_->SetTextFont(font_);

  busyPicture_ = new CPictureEx(this, kLoginBusyPictureId, RectLTRB(10, H - 31, 35, H - 6));
  busyPicture_->Load(ResourcePath(QStringLiteral("gif_laoding_black_1_25.gif")));

  busyText_ = new CSkinStatic(this, kLoginBusyTextId);
  PlaceWidget(busyText_, RectLTRB(37, H - 31, 135, H - 6));
  busyText_->SetLabel(Text(TextId::kSigningIn), 0, Qt::white);
  busyText_->SetTextFont(font_);
}

void CDlgSysLogin::LoadStoredAccount() {
  CCameraDB* db = services_.database;
  if (!db) return;
  const RememberedAccount account = ReadRememberedAccount(*db, services_.secrets);
  accountEdit_->SetText(QString::fromStdString(account.userName));
  if (account.savePwdFlag == 1) passwordEdit_->SetText(QString::fromStdString(account.password));
  rememberBox_->SetTicked(account.savePwdFlag != 0);
  autoLogonBox_->SetTicked(account.autoLogin != 0);
}

void CDlgSysLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen) move(screen->availableGeometry().center() - rect().center());
  // Typing goes somewhere at once: into the account when none is stored,
  // otherwise into the password.
  if (!accountEdit_->IsEditing() && !passwordEdit_->IsEditing()) {
    if (accountEdit_->GetText().isEmpty() || !passwordEdit_->GetText().isEmpty())
      controls_.SetFocus(kLoginAccountId);
    else
      controls_.SetFocus(kLoginPasswordId);
  }
}

bool CDlgSysLogin::IsSigningInShown() const { return busyText_->isVisible(); }

void CDlgSysLogin::ShowSigningIn(bool shown) {
  if (shown) {
    busyPicture_->ShowPicture();
    busyPicture_->Draw();
    busyText_->show();
  } else {
    busyPicture_->Stop();
    busyPicture_->HidePicture();
    busyText_->hide();
  }
}

void CDlgSysLogin::OnControlNotify(int id, int, int second) {
  if (second != kClick) return;
  switch (id) {
    case kLoginSignInId: StartSignIn(); break;
    case kLoginMinimiseId: OnMinimise(); break;
    case kLoginCloseId: OnClose(); break;
    case kLoginRememberId: OnRememberClicked(); break;
    case kLoginAutoLogonId: OnAutoLogonClicked(); break;
    default: break;
  }
}

void CDlgSysLogin::RepaintControl(const QRect& bounds) { update(bounds); }

void CDlgSysLogin::StartSignIn() {
  const std::string account = accountEdit_->GetText().toStdString();
  const std::string password = passwordEdit_->GetText().toStdString();
  if (const int error = LoginInputError(account, password)) {
    ShowMessage(LoadText(error));
    return;
  }
  ProcessState& state = *services_.state;
  if (state.loginState == LoginSignedIn) {
    accept();
    return;
  }
  if (state.loginState == LoginRequesting) return;  // one request at a time
  CameraServerTool* tool = services_.accountTool;
  if (!tool) {
    WriteLog("Sign-in impossible: the account service client does not exist");
    return;
  }
  ShowSigningIn(true);
  state.loginState = LoginRequesting;
  state.loginUserName.Set(account);
  std::shared_ptr<LoginDialogLink> link = link_;
  const unsigned attempt = link->NextRequest();
  const Services services = services_;
  // Queued for the tool's request thread: nothing here waits for the network.
  tool->SignIn(link.get(), account, password,
               [link, attempt, services, password](int code, const std::string& message, const Json::Value& reply, void*) {
                 // A reply answers the current sign-in only while its dialog is open
                 // and no later attempt started; any other (a dialog closed and a new
                 // one signing in meanwhile) changes nothing, not even loginState.
                 if (!link->IsCurrent(attempt)) return;
                 signInResult(code, message, reply, link.get(), services, password);
               });
}

void signInResult(int code, const std::string& message, const Json::Value& reply, void* dialog,
                  const Services& services, const std::string& password) {
  auto* link = static_cast<LoginDialogLink*>(dialog);
  ProcessState& state = *services.state;
  link->Post([](CDlgSysLogin& d) { d.ShowSigningIn(false); });
  // The account name only: the password of the attempt never reaches a log.
  WriteLog("User:%s StateCode:%d", state.loginUserName.Get().c_str(), code);

  if (code == 0) {
    // An attempt the user abandoned (closed or put the dialog away) changes nothing.
    if (state.loginState != LoginRequesting) return;
    const SignInChanges changes = ApplyDialogSignIn(services, reply, state.loginUserName.Get());
    // loginState stays 3 until the window has stored the account and closes,
    // so that an Enter pressed meanwhile cannot start a second request.
    link->Post([changes, password](CDlgSysLogin& d) { d.FinishSignIn(changes, password); });
    return;
  }
  if (code == -2 || code == -3) {
    LeaveRequestingState(state, LoginUndecided);
    link->Post([](CDlgSysLogin& d) { d.ShowMessage(LoadText(TextId::kNetworkAnomaly)); });
    return;
  }
  if (!message.empty()) {
    // Cleared before the state allows a new attempt, which sets it anew.
    state.loginUserName.Set(std::string());
  }
  LeaveRequestingState(state, LoginUndecided);
  if (!message.empty()) link->Post([message](CDlgSysLogin& d) { d.ShowMessage(message); });
}

void CDlgSysLogin::FinishSignIn(const SignInChanges& changes, const std::string& password) {
  ProcessState& state = *services_.state;
  if (state.loginState != LoginRequesting) return;  // closed meanwhile
  SecretStore* secrets = services_.secrets;
  if (changes.accountChanged) ForgetRememberedPassword(secrets, changes.previousUserName);
  CCameraDB* db = services_.database;
  if (!db) {
    CompleteSignIn(password);
    return;
  }
  // The secret store answers on this thread; the userInfo row (a commit that
  // waits for the disk) is written on the request thread, after the rows of
  // this sign-in, and the dialog closes once it is stored.
  const std::string user = state.loginUserName.Get();
  const int remember = rememberBox_->IsTicked() ? 1 : 0;
  const int autoLogon = autoLogonBox_->IsTicked() ? 1 : 0;
  const std::string rowPassword = KeepPasswordSecret(secrets, user, password, remember);
  std::shared_ptr<LoginDialogLink> link = link_;
  const auto store = [db, process = services_.state, link, user, rowPassword, password, remember, autoLogon] {
    // A dialog closed meanwhile (the user left) stores nothing more.
    if (process->loginState != LoginRequesting) return;
    db->SaveUserInfo(user, rowPassword, std::string(), remember, autoLogon);
    link->Post([password](CDlgSysLogin& d) { d.CompleteSignIn(password); });
  };
  // Without a request thread (never after a reply, which came from it) the
  // row is still written rather than lost.
  CameraServerTool* tool = services_.accountTool;
  if (!tool || !tool->RunInQueue(store)) store();
}

void CDlgSysLogin::CompleteSignIn(const std::string& password) {
  if (services_.state->loginState != LoginRequesting) return;  // closed meanwhile
  if (services_.account) services_.account->SetPassword(password);
  if (LeaveRequestingState(*services_.state, LoginSignedIn)) accept();
}

void CDlgSysLogin::ShowMessage(const std::string& text) { ShowSignInMessage(this, text); }

void CDlgSysLogin::OnRememberClicked() {
  if (!rememberBox_->IsTicked() && !autoLogonBox_->IsDisabled()) autoLogonBox_->SetTicked(false);
}

void CDlgSysLogin::OnAutoLogonClicked() {
  if (autoLogonBox_->IsTicked() && !rememberBox_->IsDisabled()) rememberBox_->SetTicked(true);
}

void CDlgSysLogin::OnMinimise() {
  // With a main window behind it the dialog is put away instead: the user
  // stays signed out and the main window's timer decides what follows.
  if (parentWidget()) {
    services_.state->loginState = LoginUndecided;
    QDialog::reject();
  } else {
    showMinimized();
  }
}

void CDlgSysLogin::OnClose() { reject(); }

void CDlgSysLogin::reject() {
  // Escape, the window manager's close and a quit signal all arrive here and
  // mean what the Close button means: the user leaves, even mid-request.
  services_.state->loginState = LoginLeave;
  QDialog::reject();
}

bool CDlgSysLogin::InteractiveControlAt(const QPoint& point) const {
  for (const auto& control : controls_.Controls()) {
    if (control->IsVisible() && control->IsInteractive() && control->GetBounds().contains(point))
      return true;
  }
  return false;
}

void CDlgSysLogin::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  controls_.ButtonDown(0, point);
  if (!InteractiveControlAt(point) && !isMaximized()) {
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - pos();
  }
}

void CDlgSysLogin::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - dragOffset_);
    return;
  }
  controls_.MouseMove(0, event->position().toPoint());
}

void CDlgSysLogin::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = false;
  controls_.ButtonUp(0, event->position().toPoint());
}

void CDlgSysLogin::leaveEvent(QEvent*) { controls_.MouseLeave(); }

const std::vector<int>& CDlgSysLogin::TabOrder() {
  static const std::vector<int> order = {kLoginAccountId, kLoginPasswordId, kLoginRememberId, kLoginAutoLogonId,
                                         kLoginSignInId,  kLoginMinimiseId, kLoginCloseId};
  return order;
}

void CDlgSysLogin::keyPressEvent(QKeyEvent* event) {
  const CControlBase* focused = controls_.Find(controls_.FocusId());
  const bool onButton = dynamic_cast<const CPushControl*>(focused) && focused->Id() != kLoginSignInId;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter signs in, unless the focus is on a title-bar button: then it means that button.
    if (onButton)
      controls_.ActivateFocused();
    else
      StartSignIn();
    return;
  }
  if (event->key() == Qt::Key_Space && focused && !focused->TakesTypedText()) {
    controls_.ActivateFocused();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool CDlgSysLogin::focusNextPrevChild(bool next) {
  controls_.MoveFocus(TabOrder(), next);
  return true;
}

bool CDlgSysLogin::event(QEvent* event) {
  if (const auto handled = ShowControlToolTip(controls_, *this, event)) return *handled;
  return QDialog::event(event);
}

void CDlgSysLogin::PaintBorder(QPainter& painter) const {
  const QRect r = rect();
  painter.save();
  painter.setPen(QColor(0, 0, 0, 128));
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.setPen(QColor(255, 255, 255, 128));
  painter.drawRect(r.adjusted(1, 1, -2, -2));
  painter.restore();
}

void CDlgSysLogin::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!background_.DrawStretched(painter, 2, 10, false, rect())) painter.fillRect(rect(), SkinQColor());
  controls_.Paint(painter);
  if (!isMaximized() && !isMinimized()) PaintBorder(painter);
}
