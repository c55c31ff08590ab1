#pragma once
// The login dialog: a borderless 380 × 280 window of skinned controls in
// which the user signs in with an e-mail address or a phone number.  Run it
// modally and read the outcome from loginState afterwards: 2 signed in,
// 0 the user asked to quit, 1 put away without signing in.
//
// Threads: the dialog lives on the user-interface thread.  The sign-in reply
// arrives on the request thread (signInResult), which hands everything that
// concerns the window back as queued calls; loginState is the one value both
// threads write, and only the attempt that set it to 3 moves it on.
#include <QDialog>
#include <QFont>
#include <json/json.h>
#include <memory>
#include <string>
#include <vector>

#include "camera/Services.h"
#include "controls/CBitmapEx.h"
#include "controls/ControlHost.h"
#include "controls/ReplyGuard.h"

class CButtonEx;
class CCameraDB;
class CCheckButton;
class CEditEx;
class CPictureEx;
class CSkinStatic;
struct SignInChanges;

// Control ids of the dialog.
enum LoginControlId {
  kLoginHeadId = 1129,
  kLoginAccountId = 1130,
  kLoginPasswordId = 1131,
  kLoginRememberId = 1132,
  kLoginAutoLogonId = 1133,
  kLoginSignInId = 1136,
  kLoginMinimiseId = 1137,
  kLoginCloseId = 1138,
  kLoginBandId = 1142,
  kLoginTitleId = 1143,
  kLoginBusyPictureId = 1144,
  kLoginBusyTextId = 1145,
};

class CDlgSysLogin : public QDialog, public IControlHost {
  Q_OBJECT
 public:
  static constexpr int kWidth = 380;
  static constexpr int kHeight = 280;

  // owner: null at start-up, the main window when switching account.  Sets
  // loginState to 1.  Uses services' database, secret store, account tool
  // and account (each may be null).
  explicit CDlgSysLogin(const Services& services, QWidget* owner = nullptr);
  ~CDlgSysLogin() override;

  QWidget* HostWindow() override { return this; }
  void OnControlNotify(int id, int first, int second) override;
  void RepaintControl(const QRect& bounds) override;
  const CControlList* HostedControls() const override { return &controls_; }
  CControlList* HostedControls() override { return &controls_; }

  // The keyboard's round: the two fields, the two check boxes, "Sign In",
  // then the title bar's buttons.
  static const std::vector<int>& TabOrder();

  // What a click on "Sign In" or the Enter key does.
  void StartSignIn();

  // Every way of closing the dialog (Close button, Escape, the window
  // manager, a quit signal) ends here: loginState 0, the user leaves.
  void reject() override;

  CEditEx* AccountEdit() const { return accountEdit_; }
  CEditEx* PasswordEdit() const { return passwordEdit_; }
  CCheckButton* RememberBox() const { return rememberBox_; }
  CCheckButton* AutoLogonBox() const { return autoLogonBox_; }
  CControlList& ControlList() { return controls_; }
  bool IsSigningInShown() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend void signInResult(int code, const std::string& message, const Json::Value& reply,
                           void* dialog, const Services& services,
                           const std::string& password);

  void CreateControls();
  void LoadStoredAccount();
  void ShowSigningIn(bool shown);
  bool InteractiveControlAt(const QPoint& point) const;
  void PaintBorder(QPainter& painter) const;
  void OnRememberClicked();
  void OnAutoLogonClicked();
  void OnMinimise();
  void OnClose();
  // The last steps of a successful sign-in, on the user-interface thread:
  // the attempt's password is remembered as asked (the row is written on
  // the account tool's request thread) and then, in CompleteSignIn, handed
  // to the account before the dialog closes.
  void FinishSignIn(const SignInChanges& changes, const std::string& password);
  void CompleteSignIn(const std::string& password);
  void ShowMessage(const std::string& text);

  Services services_;
  std::shared_ptr<ReplyGuard<CDlgSysLogin>> link_;  // numbers the sign-ins
  CControlList controls_{*this};
  CBitmapEx background_;
  QFont font_;
  CEditEx* accountEdit_ = nullptr;
  CEditEx* passwordEdit_ = nullptr;
  CCheckButton* rememberBox_ = nullptr;
  CCheckButton* autoLogonBox_ = nullptr;
  CPictureEx* busyPicture_ = nullptr;  // child widgets, owned by the dialog
  CSkinStatic* titleText_ = nullptr;
  CSkinStatic* busyText_ = nullptr;
  bool dragging_ = false;
  QPoint dragOffset_;  // pointer position minus window position while dragging
};

// The outcome of the dialog's sign-in (runs on the request thread).  dialog
// is the dialog's ReplyGuard<CDlgSysLogin>, which outlives the request; the
// services' database and command channel receive the account's cameras;
// password is the attempt's, carried to the dialog only on success.
void signInResult(int code, const std::string& message, const Json::Value& reply, void* dialog,
                  const Services& services, const std::string& password);
