#include "home/CDlgLocalCamera.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <mutex>
#include <thread>

#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "util/ThreadSignalStack.h"
#include "videolib/UrlCredentials.h"
#include "videolib/VelmorVideoSDK.h"

namespace {
constexpr int kStillWidth = 320;
constexpr int kStillHeight = 180;

QString Text(int id) { return QString::fromStdString(LoadText(id)); }

// The probe's first picture, scaled into a still of the dialog's size by the library.
QImage StillOf(const VelmorLocalProbe& probe) {
  QImage still(kStillWidth, kStillHeight, QImage::Format_RGB32);
  still.fill(Qt::black);
  VELMOR_PICTURE picture = apiCreateVideoPictureObj();
  const VelmorSurface surface{still.bits(), int(still.bytesPerLine()), still.width(), still.height()};
  // Letterboxed: the stream's shape kept inside the still.
  int w = kStillWidth, h = kStillWidth * probe.height / std::max(1, probe.width);
  if (h > kStillHeight) {
    h = kStillHeight;
    w = kStillHeight * probe.width / std::max(1, probe.height);
  }
  const VelmorRect rect{(kStillWidth - w) / 2, (kStillHeight - h) / 2, (kStillWidth + w) / 2,
                        (kStillHeight + h) / 2};
  apiVideoPictureShow(picture, &surface, &rect, probe.pixels, probe.width, probe.height);
  apiReleaseVideoPictureObj(&picture);
  return still;
}
}  // namespace

std::string LocalProbeMessage(int result) {
  switch (result) {
    case LOCAL_PROBE_UNAUTHORIZED: return LoadText(TextId::kLocalCameraUnauthorized);
    case LOCAL_PROBE_UNREACHABLE: return LoadText(TextId::kLocalCameraUnreachable);
    case LOCAL_PROBE_TIMED_OUT: return LoadText(TextId::kLocalCameraTimedOut);
    case LOCAL_PROBE_NO_VIDEO: return LoadText(TextId::kLocalCameraNoVideo);
    case LOCAL_PROBE_UNSUPPORTED_CODEC: return LoadText(TextId::kLocalCameraUnsupportedCodec);
    case LOCAL_PROBE_BAD_URL: return LoadText(TextId::kLocalCameraBadUrl);
    case LOCAL_PROBE_NO_PICTURE: return LoadText(TextId::kLocalCameraNoPicture);
    default: return LoadText(TextId::kLocalCameraNotRtsp);
  }
}

struct CDlgLocalCamera::Outcome {
  int result = LOCAL_PROBE_TIMED_OUT;
  std::string info;
  QImage still;
};

CDlgLocalCamera::CDlgLocalCamera(QWidget* parent, const LocalCameraRecord& record)
    : QDialog(parent), record_(record) {
  answer_->dialog = this;
  setWindowTitle(Text(TextId::kLocalCameraTitle));
  auto* form = new QFormLayout;
  name_ = new QLineEdit(QString::fromStdString(record.name));
  mainUrl_ = new QLineEdit(QString::fromStdString(record.mainUrl));
  mainUrl_->setPlaceholderText("rtsp://192.168.1.10:554/stream1");
  secondUrl_ = new QLineEdit(QString::fromStdString(record.secondUrl));
  user_ = new QLineEdit(QString::fromStdString(record.user));
  password_ = new QLineEdit(QString::fromStdString(record.password));
  password_->setEchoMode(QLineEdit::Password);
  form->addRow(Text(TextId::kLocalCameraName), name_);
  form->addRow(Text(TextId::kLocalCameraMainUrl), mainUrl_);
  form->addRow(Text(TextId::kLocalCameraSecondUrl), secondUrl_);
  form->addRow(Text(TextId::kLocalCameraUser), user_);
  form->addRow(Text(TextId::kLocalCameraPassword), password_);
  picture_ = new QLabel;
  picture_->setFixedSize(kStillWidth, kStillHeight);
  picture_->setAlignment(Qt::AlignCenter);
  message_ = new QLabel;
  message_->setWordWrap(true);
  test_ = new QPushButton(Text(TextId::kLocalCameraTest));
  save_ = new QPushButton(Text(TextId::kLocalCameraSave));
  save_->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(test_);
  buttons->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(picture_, 0, Qt::AlignHCenter);
  layout->addWidget(message_);
  layout->addLayout(buttons);
  connect(test_, &QPushButton::clicked, this, [this] { StartTest(); });
  connect(save_, &QPushButton::clicked, this, [this] {
    if (name_->text().trimmed().isEmpty()) {
      message_->setText(Text(TextId::kLocalCameraNeedName));
      return;
    }
    accept();
  });
  for (QLineEdit* edit : {mainUrl_, secondUrl_, user_, password_})
    connect(edit, &QLineEdit::textEdited, this, [this] { ValuesChanged(); });
}

CDlgLocalCamera::~CDlgLocalCamera() {
  // A test still running answers into the void from now on.
  std::lock_guard<std::mutex> guard(answer_->lock);
  answer_->dialog = nullptr;
}

LocalCameraRecord CDlgLocalCamera::Record() const {
  LocalCameraRecord r = record_;
  r.name = name_->text().trimmed().toStdString();
  r.mainUrl = mainUrl_->text().trimmed().toStdString();
  r.secondUrl = secondUrl_->text().trimmed().toStdString();
  r.user = user_->text().toStdString();
  r.password = password_->text().toStdString();
  return r;
}

void CDlgLocalCamera::ValuesChanged() {
  // What was tested is no longer what would be saved.
  ++testSerial_;
  save_->setEnabled(false);
  test_->setDefault(true);  // Enter tests again
}

void CDlgLocalCamera::StartTest() {
  const LocalCameraRecord r = Record();
  if (!IsRtspUrl(r.mainUrl) || (!r.secondUrl.empty() && !IsRtspUrl(r.secondUrl))) {
    message_->setText(QString::fromStdString(LocalProbeMessage(LOCAL_PROBE_BAD_URL)));
    return;
  }
  const uint64_t serial = ++testSerial_;
  testing_ = true;
  test_->setEnabled(false);
  save_->setEnabled(false);
  message_->setText(Text(TextId::kLocalCameraTesting));
  std::thread([answer = answer_, serial, r] {
    ThreadSignalStack signalStack;
    auto outcome = std::make_shared<Outcome>();
    VelmorLocalProbe probe{};
    outcome->result = apiProbeLocalCamera(r.mainUrl.c_str(), r.user.c_str(), r.password.c_str(),
                                          kTestTimeoutMs, &probe);
    if (outcome->result == LOCAL_PROBE_OK) {
      char fps[16] = "?";
      if (probe.fpsTimes100 > 0) std::snprintf(fps, sizeof fps, "%g", probe.fpsTimes100 / 100.0);
      const std::string format = LoadText(TextId::kLocalCameraStreamInfo);
      char info[256];
      std::snprintf(info, sizeof info, format.c_str(), probe.codec == 265 ? "H.265" : "H.264",
                    probe.width, probe.height, fps);
      outcome->info = info;
      outcome->still = StillOf(probe);
    }
    apiFreeLocalProbe(&probe);
    // A second stream must open too, or the quality button would lead nowhere.
    if (outcome->result == LOCAL_PROBE_OK && !r.secondUrl.empty()) {
      VelmorLocalProbe second{};
      const int secondResult = apiProbeLocalCamera(r.secondUrl.c_str(), r.user.c_str(),
                                                   r.password.c_str(), kTestTimeoutMs, &second);
      apiFreeLocalProbe(&second);
      if (secondResult != LOCAL_PROBE_OK) outcome->result = secondResult;
    }
    // Posted to the dialog itself while it lives: a queued call to an object
    // deleted before it runs is dropped by Qt, and at exit (dialog gone, the
    // application object perhaps too) nothing at all is touched.
    std::lock_guard<std::mutex> guard(answer->lock);
    if (CDlgLocalCamera* dialog = answer->dialog)
      QMetaObject::invokeMethod(
          dialog, [dialog, outcome, serial] { dialog->FinishTest(outcome, serial); }, Qt::QueuedConnection);
  }).detach();
}

void CDlgLocalCamera::FinishTest(const std::shared_ptr<Outcome>& outcome, uint64_t serial) {
  testing_ = false;
  test_->setEnabled(true);
  if (serial != testSerial_) return;  // the values changed while it ran
  if (outcome->result != LOCAL_PROBE_OK) {
    still_ = QImage();
    picture_->clear();
    message_->setText(QString::fromStdString(LocalProbeMessage(outcome->result)));
    return;
  }
  still_ = outcome->still;
  picture_->setPixmap(QPixmap::fromImage(still_));
  message_->setText(QString::fromStdString(outcome->info));
  save_->setEnabled(true);
  // The next step is saving: Enter does it now.
  save_->setDefault(true);
  save_->setFocus();
}
