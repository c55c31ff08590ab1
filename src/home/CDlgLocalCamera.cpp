#include "home/CDlgLocalCamera.h"

#include "home/AddedCameras.h"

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

#include "home/CameraSearchPanel.h"
#include "home/LineEditWidth.h"
#include "onvif/DeviceProbe.h"
#include "onvif/OnvifClient.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "util/Log.h"
#include "util/ThreadSignalStack.h"
#include "videolib/UrlCredentials.h"
#include "videolib/VelmorVideoSDK.h"

namespace {
constexpr int kStillWidth = 320;
constexpr int kStillHeight = 180;
// A real camera's address, which the URL fields show whole.
constexpr char kLongestUsualUrl[] = "rtsp://192.168.1.10:554/Streaming/Channels/101";

// Wide enough for a real camera's address, which reads left to right in every language.
void FitLongUrl(QLineEdit* edit) {
  FitWidthTo(edit, QLatin1String(kLongestUsualUrl));
  edit->setLayoutDirection(Qt::LeftToRight);
}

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

std::string DeviceProbeMessage(const onvif::DeviceProbeResult& result) {
  using onvif::CallError;
  switch (result.error) {
    case CallError::kNone: return {};
    case CallError::kWrongPassword: return LoadText(TextId::kCameraSearchWrongPassword);
    case CallError::kUnreachable: return LoadText(TextId::kLocalCameraUnreachable);
    case CallError::kTimedOut: return LoadText(TextId::kLocalCameraTimedOut);
    case CallError::kFault: {
      const std::string& reason = result.fault.reason;
      if (reason.empty()) break;
      return QString::fromStdString(LoadText(TextId::kCameraSearchFault))
          .replace(QLatin1String("%s"), QString::fromStdString(reason))
          .toStdString();
    }
    case CallError::kTooLarge:
    case CallError::kHttpStatus:
    case CallError::kBadAnswer: break;
  }
  return LoadText(TextId::kCameraSearchBadAnswer);
}

struct CDlgLocalCamera::Outcome {
  int result = LOCAL_PROBE_TIMED_OUT;
  std::string info;
  QImage still;
};

CDlgLocalCamera::CDlgLocalCamera(QWidget* parent, const LocalCameraRecord& record, AddedCameras added)
    : QDialog(parent), record_(record), deviceUrl_(record.deviceUrl) {
  answer_->dialog = this;
  setWindowTitle(Text(TextId::kLocalCameraTitle));
  search_ = new CameraSearchPanel(std::move(added));
  search_->SetOnChoose([this](const onvif::DiscoveredCamera& camera) { ReadCamera(camera); });
  auto* form = new QFormLayout;
  name_ = new QLineEdit(QString::fromStdString(record.name));
  mainUrl_ = new QLineEdit(QString::fromStdString(record.mainUrl));
  mainUrl_->setPlaceholderText(QLatin1String(kLongestUsualUrl));
  secondUrl_ = new QLineEdit(QString::fromStdString(record.secondUrl));
  FitLongUrl(mainUrl_);
  FitLongUrl(secondUrl_);
  user_ = new QLineEdit(QString::fromStdString(record.user));
  password_ = new QLineEdit(QString::fromStdString(record.password));
  password_->setEchoMode(QLineEdit::Password);
  form->addRow(Text(TextId::kLocalCameraName), name_);
  form->addRow(Text(TextId::kLocalCameraMainUrl), mainUrl_);
  form->addRow(Text(TextId::kLocalCameraSecondUrl), secondUrl_);
  form->addRow(Text(TextId::kLocalCameraUser), user_);
  form->addRow(Text(TextId::kLocalCameraPassword), password_);
  // The still takes room only once a test brought one.
  picture_ = new QLabel;
  picture_->setFixedSize(kStillWidth, kStillHeight);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->hide();
  message_ = new QLabel;
  message_->setWordWrap(true);
  message_->setTextFormat(Qt::PlainText);  // it may carry a camera's own words
  message_->hide();
  test_ = new QPushButton(Text(TextId::kLocalCameraTest));
  save_ = new QPushButton(Text(TextId::kLocalCameraSave));
  save_->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(test_);
  buttons->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  // The window follows what it shows: it grows for the list and the still.
  layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
  layout->addWidget(search_);
  layout->addLayout(form);
  layout->addWidget(picture_, 0, Qt::AlignHCenter);
  layout->addWidget(message_);
  layout->addLayout(buttons);
  connect(test_, &QPushButton::clicked, this, [this] { StartTest(); });
  connect(save_, &QPushButton::clicked, this, [this] {
    if (name_->text().trimmed().isEmpty()) {
      Say(Text(TextId::kLocalCameraNeedName));
      return;
    }
    accept();
  });
  // Typing starts at the name; the search above is a click or Shift+Tab away.
  name_->setFocus();
  for (QLineEdit* edit : {mainUrl_, secondUrl_, user_, password_})
    connect(edit, &QLineEdit::textEdited, this, [this] { ValuesChanged(); });
}

CDlgLocalCamera::~CDlgLocalCamera() {
  // A test still running answers into the void from now on.
  std::lock_guard<std::mutex> guard(answer_->lock);
  answer_->dialog = nullptr;
}

void CDlgLocalCamera::done(int result) {
  // A closed dialog may be kept a while by its owner: nothing still under
  // way may change it afterwards.
  search_->Cancel();
  StopReading();
  ++readSerial_;
  QDialog::done(result);
}

LocalCameraRecord CDlgLocalCamera::Record() const {
  LocalCameraRecord r = record_;
  r.name = name_->text().trimmed().toStdString();
  r.mainUrl = mainUrl_->text().trimmed().toStdString();
  r.secondUrl = secondUrl_->text().trimmed().toStdString();
  r.user = user_->text().toStdString();
  r.password = password_->text().toStdString();
  r.deviceUrl = DeviceUrlForStream(deviceUrl_, r.mainUrl);
  return r;
}

void CDlgLocalCamera::Say(const QString& text) {
  // An empty line takes no room.
  message_->setText(text);
  message_->setVisible(!text.isEmpty());
}

void CDlgLocalCamera::StopReading() {
  // Deleting the client (and the probe it owns) ends its requests without
  // their answers; later, since this may run inside one of them.
  if (reading_) reading_->deleteLater();
  reading_ = nullptr;
}

void CDlgLocalCamera::ReadCamera(const onvif::DiscoveredCamera& camera) {
  StopReading();
  const uint64_t serial = ++readSerial_;
  reading_ = new onvif::OnvifClient(camera.deviceServiceUrl,
                                    {user_->text().toStdString(), password_->text().toStdString()}, this);
  auto* probe = new onvif::DeviceProbe(*reading_, reading_);
  Say(Text(TextId::kCameraSearchReading));
  probe->Start([this, camera, serial](onvif::DeviceProbeResult result) { FinishReading(camera, result, serial); });
}

void CDlgLocalCamera::FinishReading(const onvif::DiscoveredCamera& camera, const onvif::DeviceProbeResult& result,
                                    uint64_t serial) {
  if (serial != readSerial_) return;  // another camera was chosen meanwhile
  StopReading();
  if (!result.ok()) {
    WriteLog("Camera %s not read: %s", RedactUrl(camera.deviceServiceUrl).c_str(), result.failure.c_str());
    Say(QString::fromStdString(DeviceProbeMessage(result)));
    return;
  }
  search_->SetInformation(camera.deviceServiceUrl, result.information);
  // The camera's own name, else its model; a name the user typed stays.
  const std::string& named = !camera.name.empty()               ? camera.name
                             : !result.information.model.empty() ? result.information.model
                                                                 : camera.model;
  if (name_->text().trimmed().isEmpty() || name_->text() == filledName_) {
    filledName_ = CameraText(named);
    name_->setText(filledName_);
  }
  mainUrl_->setText(QString::fromStdString(result.mainStreamUri));
  // One profile only: no second stream to switch to.
  secondUrl_->setText(result.subStreamUri == result.mainStreamUri ? QString()
                                                                  : QString::fromStdString(result.subStreamUri));
  deviceUrl_ = camera.deviceServiceUrl;
  ValuesChanged();
  QStringList facts;
  for (const std::string* fact : {&result.information.manufacturer, &result.information.model})
    if (!fact->empty()) facts << CameraText(*fact);
  QString described = facts.join(QLatin1Char(' '));
  if (!result.information.firmwareVersion.empty())
    described += QStringLiteral(" (%1)").arg(CameraText(result.information.firmwareVersion));
  if (described.isEmpty()) described = CameraText(named);
  Say(Text(TextId::kCameraSearchFilled).replace(QLatin1String("%s"), described));
  test_->setFocus();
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
    Say(QString::fromStdString(LocalProbeMessage(LOCAL_PROBE_BAD_URL)));
    return;
  }
  const uint64_t serial = ++testSerial_;
  testing_ = true;
  test_->setEnabled(false);
  save_->setEnabled(false);
  Say(Text(TextId::kLocalCameraTesting));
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
    picture_->hide();
    Say(QString::fromStdString(LocalProbeMessage(outcome->result)));
    return;
  }
  still_ = outcome->still;
  picture_->setPixmap(QPixmap::fromImage(still_));
  picture_->show();
  Say(QString::fromStdString(outcome->info));
  save_->setEnabled(true);
  // The next step is saving: Enter does it now.
  save_->setDefault(true);
  save_->setFocus();
}
