#pragma once
// The dialog that adds or edits a camera on the local network: name, main
// stream URL, optional second stream URL, user and password.  "Test"
// connects off the user-interface thread and shows a still picture with the
// stream's codec, size and frame rate, or a clear message why not; "Save"
// is possible only once a test of exactly the entered values succeeded, and
// hands the record to the owner (which stores it).
//
// Threads: user-interface thread.  The test runs on a thread of its own,
// bounded by its time-out, that nobody joins (closing the dialog or the
// program never waits for it; the video library's release at exit ends it
// early); its answer comes back as a queued call and is dropped when the
// dialog is gone or the values changed since.
#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>
#include <mutex>

#include "store/StoreRecords.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CDlgLocalCamera : public QDialog {
  Q_OBJECT
 public:
  // record: the camera to edit (its uid kept), or an empty one to add.
  CDlgLocalCamera(QWidget* parent, const LocalCameraRecord& record);
  ~CDlgLocalCamera() override;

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
  const QImage& StillPicture() const { return still_; }
  bool Testing() const { return testing_; }

  static constexpr int kTestTimeoutMs = 15000;

 private:
  struct Outcome;
  void StartTest();
  void FinishTest(const std::shared_ptr<Outcome>& outcome, uint64_t serial);
  void ValuesChanged();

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
