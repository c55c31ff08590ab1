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
  setFixedSize(DialogUnitsToPixels(0, 0, 200, 86).size());
  auto du = DialogUnitsToPixels;
  Place(new QLabel(QStringLiteral("%1：%2").arg(Text(TextId::kWifiSsid), QString::fromStdString(ssid)), this), 1106,
        "label", du(10, 10, 180, 12));
  Place(new QLabel(QStringLiteral("%1：").arg(Text(TextId::kWifiPassword)), this), 1107, "label", du(10, 32, 60, 12));
  edit_ = Place(new QLineEdit(this), 1105, "edit", du(70, 30, 120, 14));
  edit_->setEchoMode(QLineEdit::Password);
  ok_ = Place(new QPushButton(Text(TextId::kOk), this), 1, "button", du(70, 60, 60, 16));
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, [this] {
    password_ = edit_->text().toStdString();
    accepted_ = true;
    accept();
  });
}
