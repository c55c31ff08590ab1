/*
 * Builds the password question: a line with the SSID, a masked edit, and an OK button whose
 * handler copies the text and sets accepted_ before accept(), so the caller reads Password and
 * Accepted once exec returns.
 */
#include "settings/CDlgWiFiInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/UiMetrics.h"
#include "settings/PageControls.h"
#include "strings/TextIds.h"

namespace {
using settings_page::Place;
using settings_page::Text;
}  // namespace

CDlgWiFiInput::CDlgWiFiInput(QWidget* parent, const std::string& ssid) : QDialog(parent) {
  setObjectName(QStringLiteral("WiFiInput"));
  setWindowTitle(QStringLiteral("WiFi"));
  setFixedSize(300, 139);
  Place(new QLabel(QStringLiteral("%1：%2").arg(Text(TextId::kWifiSsid), QString::fromStdString(ssid)), this), 1106,
        "label", QRect(15, 16, 270, 19));
  Place(new QLabel(QStringLiteral("%1：").arg(Text(TextId::kWifiPassword)), this), 1107, "label", QRect(15, 52, 90, 19));
  edit_ = Place(new QLineEdit(this), 1105, "edit", QRect(105, 48, 180, 22));
  edit_->setEchoMode(QLineEdit::Password);
  ok_ = Place(new QPushButton(Text(TextId::kOk), this), 1, "button", QRect(105, 97, 90, 26));
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, [this] {
    // Copied here because the caller reads it after exec and may delete the dialog then.
    password_ = edit_->text().toStdString();
    accepted_ = true;
    accept();
  });
}
