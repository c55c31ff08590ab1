#include "settings/CDlgWiFiInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/UiMetrics.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
QString Text(int id) { return QString::fromStdString(LoadText(id)); }
}  // namespace

CDlgWiFiInput::CDlgWiFiInput(QWidget* parent, const std::string& ssid) : QDialog(parent) {
  setObjectName(QStringLiteral("WiFiInput"));
  setWindowTitle(QStringLiteral("WiFi"));
  setFixedSize(DialogUnitsToPixels(0, 0, 200, 86).size());
  auto* ssidLabel = new QLabel(QStringLiteral("%1：%2").arg(Text(TextId::kWifiSsid), QString::fromStdString(ssid)), this);
  ssidLabel->setObjectName(QStringLiteral("label1106"));
  ssidLabel->setGeometry(DialogUnitsToPixels(10, 10, 180, 12));
  auto* passwordLabel = new QLabel(QStringLiteral("%1：").arg(Text(TextId::kWifiPassword)), this);
  passwordLabel->setObjectName(QStringLiteral("label1107"));
  passwordLabel->setGeometry(DialogUnitsToPixels(10, 32, 60, 12));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("edit1105"));
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setGeometry(DialogUnitsToPixels(70, 30, 120, 14));
  ok_ = new QPushButton(Text(TextId::kOk), this);
  ok_->setObjectName(QStringLiteral("button1"));
  ok_->setDefault(true);
  ok_->setGeometry(DialogUnitsToPixels(70, 60, 60, 16));
  connect(ok_, &QPushButton::clicked, this, [this] {
    password_ = edit_->text().toStdString();
    accepted_ = true;
    accept();
  });
}
