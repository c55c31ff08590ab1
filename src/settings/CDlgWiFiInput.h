#pragma once
// Asks for the password of the Wi-Fi network the camera should join.  OK
// takes the typed password; closing the window gives no password and no OK.
//
// Threads: user-interface thread only.
#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

class CDlgWiFiInput : public QDialog {
  Q_OBJECT
 public:
  CDlgWiFiInput(QWidget* parent, const std::string& ssid);

  std::string Password() const { return password_; }
  bool Accepted() const { return accepted_; }
  QLineEdit* PasswordEdit() const { return edit_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  QLineEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  std::string password_;
  bool accepted_ = false;
};
