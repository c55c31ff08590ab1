// The application settings dialog on the offscreen platform over a real
// Camera.db, its writes on a real writer thread: every change is in the
// process-wide settings and in the stored row while the dialog is still open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <vector>

#include "appsettings/CDlgAppSetting.h"
#include "controls/UiMetrics.h"
#include "state/ProcessState.h"
#include "store/AppStore.h"
#include "store/CameraDB.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "util/SerialWorker.h"
#include "support/QtTestEnvironment.h"
#include "support/WindowLanguageChecks.h"

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtTestEnvironment("appsettings_test"));

class AppSettingDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    OpenStore();
    state_.autoHideTool = 1;
    state_.savePicPath.Set(folder_.filePath("pictures/").toStdString());
    state_.saveVideoPath.Set(folder_.filePath("videos/").toStdString());
  }
  void TearDown() override {
    dialog_.reset();
    writer_.reset();
    db_.reset();
  }

  void OpenStore() {
    CameraStoreOpenResult opened = OpenCameraStore(folder_.path().toStdString() + "/");
    ASSERT_TRUE(opened.db) << opened.errorText;
    db_ = std::move(opened.db);
  }

  CDlgAppSetting& Open() {
    writer_ = std::make_unique<SerialWorker>();
    AppSettingsEnv env;
    env.database = db_.get();
    env.writer = writer_.get();
    env.stopAllRecording = [this] { ++recordingStops_; };
    env.chooseFolder = [this](QWidget* owner, const QString& title, const QString& start) {
      EXPECT_EQ(owner, dialog_.get());
      EXPECT_EQ(title.toStdString(), LoadText(TextId::kChooseSaveFolder));
      starts_.push_back(start);
      return chosen_;
    };
    dialog_ = std::make_unique<CDlgAppSetting>(nullptr, state_, std::move(env));
    dialog_->show();
    return *dialog_;
  }

  // The stored row, once every queued write has landed.
  AppSettingValues Stored() {
    if (writer_) writer_->Flush();
    AppSettingValues v;
    v.autoHideTool = db_->GetAutoHideTool();
    v.autoHideToolTime = db_->GetAutoHideToolTime();
    v.autoRecordVideo = db_->GetAutoRecordVideo();
    v.savePicPath = db_->GetSavePicPath();
    v.saveVideoPath = db_->GetSaveVideoPath();
    return v;
  }

  ProcessState state_;
  QTemporaryDir folder_;
  std::unique_ptr<CCameraDB> db_;
  std::unique_ptr<SerialWorker> writer_;
  std::unique_ptr<CDlgAppSetting> dialog_;
  int recordingStops_ = 0;
  std::vector<QString> starts_;
  QString chosen_;
};

TEST_F(AppSettingDialogTest, OpensWithTheProcessWideValues) {
  state_.autoHideTool = 0;
  state_.autoHideToolTime = 17;
  state_.autoRecordVideo = 1;
  CDlgAppSetting& d = Open();
  EXPECT_EQ(d.windowTitle().toStdString(), LoadText(TextId::kSystemSettings));
  EXPECT_FALSE(d.AutoHideCheck()->isChecked());
  EXPECT_EQ(d.MinutesEdit()->text(), "17");
  EXPECT_TRUE(d.AllDayCheck()->isChecked());
  EXPECT_EQ(d.PictureFolderEdit()->text(), folder_.filePath("pictures/"));
  EXPECT_EQ(d.VideoFolderEdit()->text(), folder_.filePath("videos/"));
  for (QLineEdit* shown : {d.MinutesEdit(), d.PictureFolderEdit(), d.VideoFolderEdit()})
    EXPECT_FALSE(shown->isEnabled()) << shown->objectName().toStdString();
}

// The arrows step the minutes and stop at both ends; each step is stored.
TEST_F(AppSettingDialogTest, ArrowsStepTheMinutesWithinOneToSixty) {
  struct Case {
    int start;
    bool up;
    int expected;
  } cases[] = {{5, true, 6}, {5, false, 4}, {59, true, 60}, {60, true, 60}, {2, false, 1}, {1, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << (c.up ? " up" : " down"));
    state_.autoHideToolTime = c.start;
    CDlgAppSetting& d = Open();
    QTest::mouseClick(c.up ? d.UpArrow() : d.DownArrow(), Qt::LeftButton);
    EXPECT_EQ(state_.autoHideToolTime, c.expected);
    EXPECT_EQ(d.MinutesEdit()->text(), QString::number(c.expected));
    EXPECT_EQ(Stored().autoHideToolTime, c.expected);
    // The box keeps its own value: only a click on it changes autoHideTool.
    EXPECT_EQ(state_.autoHideTool, 1);
  }
}

TEST_F(AppSettingDialogTest, EveryChangeIsStoredWhileTheDialogIsOpen) {
  CDlgAppSetting& d = Open();
  d.AutoHideCheck()->click();
  EXPECT_EQ(state_.autoHideTool, 0);
  EXPECT_EQ(Stored().autoHideTool, 0);
  d.AllDayCheck()->click();
  EXPECT_EQ(state_.autoRecordVideo, 1);
  EXPECT_EQ(Stored().autoRecordVideo, 1);
  d.StepMinutes(+1);
  d.StepMinutes(+1);
  d.AutoHideCheck()->click();
  const AppSettingValues row = Stored();
  EXPECT_EQ(row.autoHideTool, 1);
  EXPECT_EQ(row.autoHideToolTime, 7);
  EXPECT_EQ(row.autoRecordVideo, 1);
  EXPECT_EQ(row.savePicPath, state_.savePicPath.Get());
  EXPECT_EQ(row.saveVideoPath, state_.saveVideoPath.Get());
  EXPECT_TRUE(d.isVisible());
}

// Turning all-day recording off stops every recording pane, silently;
// turning it on stops nothing.
TEST_F(AppSettingDialogTest, UntickingAllDayRecordingStopsEveryPane) {
  CDlgAppSetting& d = Open();
  d.AllDayCheck()->click();  // on
  EXPECT_EQ(recordingStops_, 0);
  d.AllDayCheck()->click();  // off
  EXPECT_EQ(recordingStops_, 1);
  EXPECT_EQ(state_.autoRecordVideo, 0);
  EXPECT_EQ(Stored().autoRecordVideo, 0);
}

// A chosen folder is kept with exactly one "/" at its end, in the dialog, in
// the process and in Camera.db, and comes back after a restart; a cancelled
// chooser changes nothing.
TEST_F(AppSettingDialogTest, ChosenFoldersAreStoredWithOneSlashAndSurviveARestart) {
  struct Case {
    QString chosen;
    std::string stored;  // empty: unchanged
  } cases[] = {{"/srv/ravik/shots", "/srv/ravik/shots/"},
               {"/srv/ravik/clips/", "/srv/ravik/clips/"},
               {"/", "/"},
               {"/srv/Fotos ä", "/srv/Fotos ä/"},
               {"", ""}};
  for (const bool pictures : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (pictures ? "pictures " : "videos ") << c.chosen.toStdString());
      GuardedText& value = pictures ? state_.savePicPath : state_.saveVideoPath;
      const std::string before = value.Get();
      const std::string expected = c.stored.empty() ? before : c.stored;
      chosen_ = c.chosen;
      CDlgAppSetting& d = Open();
      pictures ? d.ChangePictureFolder() : d.ChangeVideoFolder();
      EXPECT_EQ(starts_.back().toStdString(), before);
      EXPECT_EQ(value.Get(), expected);
      EXPECT_EQ((pictures ? d.PictureFolderEdit() : d.VideoFolderEdit())->text().toStdString(), expected);
      if (c.stored.empty()) continue;
      EXPECT_EQ(pictures ? Stored().savePicPath : Stored().saveVideoPath, expected);

      // A restart: the settings are read again from the file.
      dialog_.reset();
      writer_.reset();
      db_.reset();
      value.Set("forgotten/");
      OpenStore();
      SysConfigInfo sysConfig;
      LoadStoredSettings(*db_, sysConfig, state_, "/default/pictures/", "/default/videos/");
      EXPECT_EQ(value.Get(), expected);
    }
  }
}

// The first line reads as one sentence in every language: box, minutes,
// arrows and the rest follow each other on one line without overlapping,
// inside the dialog.  Screenshots go to the build folder for a look.
TEST_F(AppSettingDialogTest, FirstLineReadsInOrderInEveryLanguage) {
  QDir().mkpath(QStringLiteral(RAVIK_SCREENSHOT_DIR));
  const UiLanguage before = GetUiLanguage();
  for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English, UiLanguage::Hebrew, UiLanguage::Polish}) {
    SCOPED_TRACE(UiLanguageCode(language));
    SetUiLanguage(language);
    CDlgAppSetting& d = Open();
    QTest::qWait(10);
    const QRect box = d.AutoHideCheck()->geometry();
    const QRect minutes = d.MinutesEdit()->geometry();
    const QRect arrows = d.UpArrow()->parentWidget()->geometry();
    const QRect after = d.MinutesAfterLabel()->geometry();
    EXPECT_GE(box.width(), d.AutoHideCheck()->sizeHint().width()) << "the box's text is cut";
    EXPECT_LE(box.right(), minutes.left());
    EXPECT_LT(minutes.right(), arrows.left());
    EXPECT_LT(arrows.right(), after.left());
    EXPECT_GE(after.width(), d.MinutesAfterLabel()->sizeHint().width());
    for (const QRect& r : {box, minutes, arrows, after}) {
      EXPECT_LE(r.top(), box.center().y());
      EXPECT_GE(r.bottom(), box.center().y());
      EXPECT_TRUE(d.rect().contains(r)) << "outside the dialog";
    }
    const QString file = QStringLiteral(RAVIK_SCREENSHOT_DIR "/appsettings-%1.png")
                             .arg(QLatin1String(UiLanguageCode(language)));
    EXPECT_TRUE(d.grab().save(file)) << file.toStdString();
  }
  SetUiLanguage(before);
}

// Automatic quality is on by default, goes into the process at once and is
// kept in Ravik's own option table, so the appSetting row keeps exactly the
// columns earlier releases gave it; it comes back after a restart.
TEST_F(AppSettingDialogTest, AutomaticQualityIsStoredApartFromTheAppSettingRow) {
  CDlgAppSetting& d = Open();
  EXPECT_TRUE(d.AutoQualityCheck()->isChecked());
  const AppSettingValues rowBefore = Stored();
  d.AutoQualityCheck()->click();
  EXPECT_EQ(state_.autoQuality, 0);
  writer_->Flush();
  EXPECT_EQ(db_->GetOption(kAutoQualityOption, 1), 0);
  const AppSettingValues rowAfter = Stored();
  EXPECT_EQ(rowAfter.autoHideTool, rowBefore.autoHideTool);
  EXPECT_EQ(rowAfter.savePicPath, rowBefore.savePicPath);
  EXPECT_FALSE(db_->HasColumn("appSetting", "autoQuality"));

  dialog_.reset();
  writer_.reset();
  db_.reset();
  state_.autoQuality = 1;
  OpenStore();
  SysConfigInfo sysConfig;
  LoadStoredSettings(*db_, sysConfig, state_, "/default/pictures/", "/default/videos/");
  EXPECT_EQ(state_.autoQuality, 0);
  EXPECT_FALSE(Open().AutoQualityCheck()->isChecked());
  dialog_->AutoQualityCheck()->click();
  writer_->Flush();
  EXPECT_EQ(state_.autoQuality, 1);
  EXPECT_EQ(db_->GetOption(kAutoQualityOption, 0), 1);
}

// Its caption is whole and inside the dialog in every language (the dialog
// widens for the longer ones).
TEST_F(AppSettingDialogTest, AutomaticQualityCaptionFitsInEveryLanguage) {
  const UiLanguage before = GetUiLanguage();
  for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English, UiLanguage::Hebrew, UiLanguage::Polish}) {
    SCOPED_TRACE(UiLanguageCode(language));
    SetUiLanguage(language);
    CDlgAppSetting& d = Open();
    const QRect box = d.AutoQualityCheck()->geometry();
    EXPECT_EQ(d.AutoQualityCheck()->text().toStdString(), LoadText(TextId::kAutomaticQuality));
    EXPECT_GE(box.width(), d.AutoQualityCheck()->sizeHint().width()) << "the box's text is cut";
    EXPECT_TRUE(d.rect().contains(box)) << "outside the dialog";
    EXPECT_GT(box.top(), d.VideoFolderEdit()->geometry().bottom()) << "below the folders";
  }
  SetUiLanguage(before);
}

// Every text whole in every language; in Hebrew the dialog reads from the
// right (a look at build/screenshots/he/appsettings.png).
TEST_F(AppSettingDialogTest, EveryTextFitsAndHebrewIsMirrored) {
  window_checks::ExpectProjectFonts();
  for (UiLanguage language : window_checks::kLanguages) {
    SCOPED_TRACE(UiLanguageCode(language));
    window_checks::ScopedLanguage scoped(language);
    CDlgAppSetting& d = Open();
    window_checks::ExpectTextsFit(&d, "application settings");
    if (language != UiLanguage::Hebrew) continue;
    window_checks::ExpectRowsStartAtTheRight(&d, "application settings");
    EXPECT_GT(d.AutoHideCheck()->geometry().left(), d.MinutesEdit()->geometry().right()) << "the box leads";
    window_checks::SaveHebrewShot(&d, QStringLiteral("appsettings"));
  }
}

}  // namespace
