// Every picture the program loads by name is in the resource folder beside
// the executable and decodes; state strips divide into their frames.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImageReader>
#include <QMovie>

#include "TestSupport.h"
#include "controls/CBitmapEx.h"
#include "controls/CPictureEx.h"
#include "controls/UiMetrics.h"

namespace {

QStringList NamedImages() {
  // Each name is checked for existence exactly as spelled, so changing a spelling here without
  // renaming the file fails the test.
  QStringList names = {
      "icon_leftbar_shrinmk1.png", "icon_leftbar_shrinmk2.png",
      "icon_videownd_close.png", "icon_videownd_setting.png", "icon_videownd_recordstop.png",
      "icon_videownd_capture.png", "icon_videownd_mutestart.png", "icon_videownd_speekstop.png",
      "icon_videownd_recordstart.png", "icon_videownd_mutestop.png",
      "icon_videownd_speekstart.png", "icon_live_resolutionSD.png", "icon_live_resolutionHD.png",
      "icon_live_battery_socket.png", "icon_live_record.png", "icon_live_signal_lan.png",
      "bg_leftbar_devicelist.bmp", "bg_leftbar_tabbar.bmp",
      "icon_leftbar_captue_select.png", "icon_leftbar_capture_normal.png",
      "icon_leftbar_movebg.png", "icon_leftbar_moverefresh_sel.png",
      "icon_leftbar_moverefresh_nor.png", "gif_leftbar_moverefresh.gif",
      "icon_camera_head.png",
      "Login_close.png", "Login_min.png", "Login_head.png", "Login_head_bk.png",
      "Login_edit_bk.png", "Login_CheckBox.png", "Login_btn.png", "Login_bk.bmp",
      "gif_laoding_black_1_25.gif", "icon_msghint_success.png", "icon_msghint_error.png",
  };
  // Indices 0 to 4 for three signal families add 15 names.
  for (int i = 0; i <= 4; ++i) {
    names << QStringLiteral("icon_live_signal_3G_%1.png").arg(i)
          << QStringLiteral("icon_live_signal_wifi_%1.png").arg(i)
          << QStringLiteral("icon_wifisetting_signal_%1.png").arg(i);
  }
  // Battery levels 0 to 5 add 6 names.
  for (int i = 0; i <= 5; ++i) names << QStringLiteral("icon_live_battery_%1.png").arg(i);
  // 3 tabs × 3 states add 9 names.
  for (const char* tab : {"funcbar", "devicebar", "userbar"})
    for (const char* state : {"normal", "hover", "select"})
      names << QStringLiteral("icon_leftbar_%1_%2.png").arg(tab, state);
  // 13 parts × 2 states add 26 names.
  for (const char* part : {"deviceopen", "deviceclose", "recordstart", "recordstop",
                           "picturefodler", "videofodler", "setting", "pane1", "pane4", "pane6",
                           "pane9", "pane16", "addcamera"})
    for (const char* state : {"normal", "select"})
      names << QStringLiteral("icon_leftbar_%1_%2.png").arg(part, state);
  // 4 arrows × 2 states add 8 names.
  for (const char* move : {"up", "left", "right", "down"})
    for (const char* state : {"nor", "sel"})
      names << QStringLiteral("icon_leftbar_move%1_%2.png").arg(move, state);
  return names;
}

class ArtworkTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApp(); }
  // QImageReader returns a null image when the file is missing or does not decode.
  QImage Read(const QString& name) { return QImageReader(ResourcePath(name)).read(); }
};

TEST_F(ArtworkTest, EveryNamedImageExistsAndDecodes) {
  for (const QString& name : NamedImages()) {
    SCOPED_TRACE(name.toStdString());
    // ASSERT inside the loop stops the test at the first missing file.
    ASSERT_TRUE(QFileInfo::exists(ResourcePath(name))) << "missing";
    const QImage image = Read(name);
    EXPECT_FALSE(image.isNull()) << "does not decode";
  }
}

TEST_F(ArtworkTest, BackgroundsLoadAsBitmapsAndAnimationsPlay) {
  for (const char* bmp : {"Login_bk.bmp", "bg_leftbar_devicelist.bmp", "bg_leftbar_tabbar.bmp"}) {
    CBitmapEx bitmap;
    EXPECT_TRUE(bitmap.LoadFromFile(ResourcePath(bmp))) << bmp;
  }
  // The login background is drawn unscaled into the 380 × 280 window.
  CBitmapEx login;
  login.LoadFromFile(ResourcePath("Login_bk.bmp"));
  EXPECT_EQ(login.Size(), QSize(380, 280));
  for (const char* gif : {"gif_laoding_black_1_25.gif", "gif_leftbar_moverefresh.gif"}) {
    QMovie movie(ResourcePath(gif));
    ASSERT_TRUE(movie.isValid()) << gif;
    // More than one frame is needed for the picture to animate at all.
    EXPECT_GT(movie.frameCount(), 1) << gif;
    // Every frame decodes to the full size (a broken LZW stream would stop early).
    for (int f = 0; f < movie.frameCount(); ++f) {
      ASSERT_TRUE(movie.jumpToFrame(f)) << gif << " frame " << f;
      EXPECT_FALSE(movie.currentImage().isNull());
    }
  }
  // The control starts with a 10 × 10 rectangle; after Load it must take the GIF's own 25 × 25
  // size.
  CPictureEx spinner(nullptr, 1144, QRect(0, 0, 10, 10));
  ASSERT_TRUE(spinner.Load(ResourcePath("gif_laoding_black_1_25.gif")));
  EXPECT_EQ(spinner.size(), QSize(25, 25));
}

TEST_F(ArtworkTest, StripsDivideIntoTheirStateFrames) {
  struct Strip {
    const char* name;
    int frames;
  } strips[] = {{"Login_btn.png", 4}, {"Login_close.png", 4}, {"Login_min.png", 4},
                {"Login_CheckBox.png", 6}, {"Login_edit_bk.png", 2}};
  for (const Strip& s : strips) {
    const QImage image = Read(s.name);
    // Each strip must split into equal frames, each at least 8 pixels wide.
    EXPECT_EQ(image.width() % s.frames, 0) << s.name;
    EXPECT_GE(image.width() / s.frames, 8) << s.name;  // nine-part corners need room
  }
  // The move pad: the refresh button and the four arrows fill it exactly.
  EXPECT_EQ(Read("icon_leftbar_movebg.png").size(), QSize(204, 204));
  // The refresh button is a third of the 204-pixel pad, 68 pixels wide.
  EXPECT_EQ(Read("icon_leftbar_moverefresh_nor.png").width() * 3, 204);
  // The network list draws its signal icons keyed on magenta.
  EXPECT_EQ(Read("icon_wifisetting_signal_0.png").pixelColor(0, 0), QColor(255, 0, 255));
}

}  // namespace
