#pragma once
// The dialog that adds or edits a camera on the local network: name, main
// stream URL, optional second stream URL, user and password, typed or
// filled from an ONVIF camera found by the search above them
// (CameraSearchPanel).  Choosing a found camera reads its streams with the
// user and password entered (DeviceProbe): the largest profile becomes the
// main stream, the smallest the second, and its device service address is
// kept with the record.  "Test"
// connects off the user-interface thread and shows a still picture with the
// stream's codec, size and frame rate, or a clear message why not; "Save"
// is possible only once a test of exactly the entered values succeeded, and
// hands the record to the owner (which stores it).
//
// Threads: user-interface thread.  The test runs on a thread of its own,
// bounded by its time-out, that nobody joins (closing the dialog or the
// program never waits for it; the video library's release at exit ends it
// early); its answer comes back as a queued call and is dropped when the
// dialog is gone or the values changed since.  Reading a found camera is
// asynchronous on this thread's event loop; a reply that arrives after the
// dialog closed or after another camera was chosen changes nothing.
#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>
#include <mutex>

#include "home/AddedCameras.h"
#include "store/StoreRecords.h"

class CameraSearchPanel;
class QLabel;
class QLineEdit;
class QPushButton;

namespace onvif {
class OnvifClient;
struct DeviceProbeResult;
}  // namespace onvif

class CDlgLocalCamera : public QDialog {
  Q_OBJECT
 public:
  // record: the camera to edit (its uid kept), or an empty one to add;
  // added: the account's other cameras, which the search marks.
  CDlgLocalCamera(QWidget* parent, const LocalCameraRecord& record, AddedCameras added = {});
  ~CDlgLocalCamera() override;

  // Closing ends the search and the reading of a chosen camera.
  void done(int result) override;

  // The entered values (uid and userName as given to the constructor).
  LocalCameraRecord Record() const;

  // Parts the tests press and read.
  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* MainUrlEdit() const { return mainUrl_; }
  QLineEdit* SecondUrlEdit() const { return secondUrl_; }
  QLineEdit* UserEdit() const { return user_; }
  QLineEdit* PasswordEdit() const { return password_; }
  QPushButton* TestButton() const { return test_; }
  QPushButton* SaveButton() const { return save_; }
  QLabel* Message() const { return message_; }
  QLabel* PictureArea() const { return picture_; }
  CameraSearchPanel* SearchPanel() const { return search_; }
  bool Reading() const { return reading_ != nullptr; }
  // The chosen camera's device service address (saved only with a stream of its host).
  const std::string& ChosenDeviceUrl() const { return deviceUrl_; }
  const QImage& StillPicture() const { return still_; }
  bool Testing() const { return testing_; }

  static constexpr int kTestTimeoutMs = 15000;

 private:
  struct Outcome;
  void StartTest();
  void FinishTest(const std::shared_ptr<Outcome>& outcome, uint64_t serial);
  void ValuesChanged();
  void Say(const QString& text);
  void ReadCamera(const onvif::DiscoveredCamera& camera);
  void FinishReading(const onvif::DiscoveredCamera& camera, const onvif::DeviceProbeResult& result,
                     uint64_t serial);
  void StopReading();

  LocalCameraRecord record_;
  QLineEdit* name_ = nullptr;
  QLineEdit* mainUrl_ = nullptr;
  QLineEdit* secondUrl_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QPushButton* test_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* picture_ = nullptr;
  CameraSearchPanel* search_ = nullptr;
  onvif::OnvifClient* reading_ = nullptr;  // the chosen camera being read, with its probe
  uint64_t readSerial_ = 0;                // the camera chosen last
  std::string deviceUrl_;                  // the chosen camera's device service, kept with the record
  QString filledName_;                     // the name the last reading filled in
  QImage still_;
  bool testing_ = false;
  uint64_t testSerial_ = 0;  // values tested by the running or last test
  // What a test thread may reach: this dialog until its destructor clears it.
  struct AnswerBox {
    std::mutex lock;
    CDlgLocalCamera* dialog = nullptr;  // guarded by lock
  };
  std::shared_ptr<AnswerBox> answer_ = std::make_shared<AnswerBox>();
};

// The text of a test result (VELMOR_LOCAL_PROBE_RESULT other than OK).
std::string LocalProbeMessage(int result);
// The text of a found camera's reading that failed.
std::string DeviceProbeMessage(const onvif::DeviceProbeResult& result);
