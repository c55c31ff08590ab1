/*
 * Shows the Micro SD card from the camera's cached record and formats it after a confirmation.
 * Fill turns the cached total and free megabytes into three labelled sizes, the bar's end labels
 * and a percentage. AskFormat sends the format request from a non-modal question. The format
 * answer first marks the card as empty in the cache on the answer thread (CacheAnswer), then
 * Answer refills the page on the user-interface thread, with notices raised only while the page is
 * shown.
 */
#include "settings/CDlgStorageSetting.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "camera/CMyCamera.h"
#include "controls/FramedControls.h"
#include "controls/UiMetrics.h"
#include "settings/PageControls.h"
#include "settings/SettingsNotice.h"
#include "strings/TextIds.h"

namespace {
using settings_page::Place;
using settings_page::Text;
// The same colour as the bar's chunk in the style sheet set below.
const QColor kAccent(1, 157, 146);

// Two decimals: 15.5 gives "15.50GB".
QString Gb(double gb) { return QString::asprintf("%.2fGB", gb); }
// "Total：15.00GB": the colon is the full-width one in every language.
QString Line(int textId, const QString& value) { return QStringLiteral("%1：%2").arg(Text(textId), value); }

}  // namespace

CDlgStorageSetting::CDlgStorageSetting(QWidget* parent, CMyCamera& camera) : CSettingsPage(parent, camera) {
  for (CGroupBoxEx* g : {AddGroup(1095, TextId::kInternalStorage, QRect(10, 6, 430, 162)),
                         AddGroup(1102, TextId::kFormatStorage, QRect(10, 178, 430, 146))})
    g->SetCaptionColor(kAccent);
  leftEnd_ = Place(new QLabel(this), 1097, "label", QRect(21, 32, 60, 16));
  bar_ = Place(new QProgressBar(this), 1096, "progress", QRect(84, 32, 255, 16));
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  bar_->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: rgb(1,157,146); }"));
  rightEnd_ = Place(new QLabel(this), 1098, "label", QRect(345, 32, 90, 16));
  total_ = Place(new QLabel(this), 1099, "label", QRect(21, 68, 300, 16));
  used_ = Place(new QLabel(this), 1101, "label", QRect(21, 97, 300, 16));
  free_ = Place(new QLabel(this), 1100, "label", QRect(21, 126, 300, 16));
  auto* note = Place(new QLabel(Text(TextId::kSdCardFirstUse), this), 1103, "label", QRect(21, 201, 409, 71));
  note->setWordWrap(true);
  note->setAlignment(Qt::AlignCenter);
  formatButton_ = Place(new QPushButton(Text(TextId::kFormat), this), 1104, "button", QRect(177, 282, 90, 24));
  connect(formatButton_, &QPushButton::clicked, this, &CDlgStorageSetting::AskFormat);
}

void CDlgStorageSetting::Fill() {
  // Without a record the default record is used, and hasSdCard decides which branch fills the
  // page.
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  const uint32_t totalMB = s.sdTotalMB();
  if (!s.hasSdCard()) {
    formatButton_->setEnabled(false);
    leftEnd_->setText(QStringLiteral("0GB"));
    rightEnd_->setText(QStringLiteral("0GB"));
    const QString zero = QStringLiteral("00.00GB");
    total_->setText(Line(TextId::kTotal, zero));
    used_->setText(Line(TextId::kUsed, zero));
    free_->setText(Line(TextId::kSurplus, zero));
    bar_->setValue(0);
    return;
  }
  formatButton_->setEnabled(true);
  // A camera may report more free than total; nothing is then used.
  const uint32_t freeMB = std::min(s.sdFreeMB(), totalMB);
  // For example, a total of 15360 MB with 5120 MB free gives 10240 MB used and shows 15.00GB,
  // 10.00GB and 5.00GB.
  const uint32_t usedMB = totalMB - freeMB;
  leftEnd_->setText(QStringLiteral("0.00GB"));
  rightEnd_->setText(Gb(totalMB / 1024.0));
  total_->setText(Line(TextId::kTotal, Gb(totalMB / 1024.0)));
  used_->setText(Line(TextId::kUsed, Gb(usedMB / 1024.0)));
  free_->setText(Line(TextId::kSurplus, Gb(freeMB / 1024.0)));
  // Widened so that usedMB times 100 cannot wrap in 32 bits; integer division rounds down, so
  // 10240 of 15360 fills 66 percent.
  bar_->setValue(int(uint64_t(usedMB) * 100 / totalMB));
}

void CDlgStorageSetting::AskFormat() {
  // open() keeps the question non-modal; WA_DeleteOnClose deletes it after it finishes.
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), Text(TextId::kFormatWarning),
                              QMessageBox::Ok | QMessageBox::Cancel, this);
  box->setObjectName(QStringLiteral("FormatQuestion"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::finished, this, [this, box] {
    // Only OK sends the request; Cancel or closing the question does nothing.
    if (box->clickedButton() != box->button(QMessageBox::Ok)) return;
    settings_notice::Text(TextId::kFormatting, kFormatNoticeMs);
    camera_.Send(BuildFormatStorageReq());
  });
  box->open();
}

bool CDlgStorageSetting::Handles(uint32_t type) const { return type == FormatStorageResp; }

void CDlgStorageSetting::CacheAnswer(uint32_t type, const std::vector<uint8_t>&) {
  if (type != FormatStorageResp) return;
  // Whatever the answer says: a formatted card is empty.
  camera_.UpdateSettings([](CameraSettings& s) { s.setSdSizes(s.sdTotalMB(), s.sdTotalMB()); });
}

void CDlgStorageSetting::Answer(uint32_t type, const std::vector<uint8_t>&) {
  if (type != FormatStorageResp) return;
  if (IsShownPage()) settings_notice::Success(TextId::kFormatSuccess);
  // Refilled even when hidden, so the page shows the emptied card when it is next opened.
  Fill();
}

void CDlgStorageSetting::TimedOut(uint32_t type) {
  // A time-out changes nothing in the cache; only a shown page raises the notice.
  if (type == FormatStorageResp && IsShownPage()) settings_notice::Error(TextId::kFormatFailed);
}
