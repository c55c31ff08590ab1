// At a device-pixel ratio of 2 (QT_SCALE_FACTOR=2, set by the test's
// target) the windows keep their sizes and draw their pictures from the
// "@2x" files: the login dialog's close button shows exactly the double-size
// drawing, not its small picture enlarged.  Screenshots of the login dialog
// and the main window go to RAVIK_SCREENSHOT_DIR.
#include <QDir>
#include <QPainter>
#include <QTest>

#include "HomeFixture.h"
#include "app/CMainFrame.h"
#include "app/VideoLibrarySession.h"
#include "controls/CSkinButton.h"
#include "controls/ControlButtons.h"
#include "controls/ImageUtil.h"
#include "controls/UiMetrics.h"
#include "home/CDlgHomeTool.h"
#include "signin/CDlgSysLogin.h"

namespace {

QString ScreenshotPath(const char* name) {
  const QString folder = QString::fromLocal8Bit(qgetenv("RAVIK_SCREENSHOT_DIR"));
  QDir().mkpath(folder);
  return QDir(folder).filePath(QString::fromLatin1(name));
}

// Mean difference per colour channel of two equally large images.
double MeanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  if (x.size() != y.size() || x.isNull()) return 255;
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * x.width() * x.height());
}

// What `frame` (one state picture, any ratio) over the double-size login
// background looks like in device pixels inside `box` (logical).
QImage Composed(const QImage& background, const QImage& frame, const QRect& box, const QRect& inner) {
  QImage out = background.convertToFormat(QImage::Format_RGB32).copy(QRect(box.topLeft() * 2, box.size() * 2));
  out.setDevicePixelRatio(1);  // Qt reads a "@2x" file at ratio 2; here everything is device pixels
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(QPoint(0, 0), out.size()), frame);
  p.end();
  return out.copy(QRect((inner.topLeft() - box.topLeft()) * 2, inner.size() * 2));
}

class HiDpiTest : public HomeTest {};

TEST_F(HiDpiTest, WindowsKeepTheirSizeAndDrawTheDoubleSizePictures) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "QT_SCALE_FACTOR=2 expected";

  CDlgSysLogin login(TestServices(), nullptr);
  login.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
  EXPECT_EQ(login.size(), QSize(CDlgSysLogin::kWidth, CDlgSysLogin::kHeight));
  const QPixmap loginShot = login.grab();
  EXPECT_EQ(loginShot.devicePixelRatio(), 2.0);
  EXPECT_EQ(loginShot.size(), QSize(2 * CDlgSysLogin::kWidth, 2 * CDlgSysLogin::kHeight));
  EXPECT_TRUE(loginShot.save(ScreenshotPath("login.png")));

  // The close button: its picture is the "@2x" one, measured in design pixels.
  auto* close = dynamic_cast<CImageButton*>(login.ControlList().Find(kLoginCloseId));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->Image().Image().devicePixelRatio(), 2.0);
  EXPECT_EQ(close->Image().FrameWidth(), 39);
  EXPECT_EQ(close->Image().Image().width(), 4 * 39 * 2);
  // On screen it is the double-size drawing, clearly closer to it than to
  // the small picture enlarged.  The dialog's border lines are left out.
  const QRect box = close->GetBounds();
  const QRect inner = box.adjusted(2, 2, -2, -2);
  const QImage shown = loginShot.toImage().copy(QRect(inner.topLeft() * 2, inner.size() * 2));
  QImage background(ResourcePath(QStringLiteral("Login_bk@2x.bmp")));
  ASSERT_EQ(background.size(), QSize(760, 560));
  const QImage sharp = LoadPremultipliedImage(ResourcePath(QStringLiteral("Login_close@2x.png")))->copy(0, 0, 78, 40);
  const QImage small = LoadPremultipliedImage(ResourcePath(QStringLiteral("Login_close.png")))->copy(0, 0, 39, 20);
  const double toSharp = MeanDifference(shown, Composed(background, sharp, box, inner));
  const double toSmall = MeanDifference(shown, Composed(background, small, box, inner));
  // (Blending rounds a little differently on screen than in this composition.)
  EXPECT_LT(toSharp, 3.0) << "small picture enlarged: " << toSmall;
  EXPECT_GT(toSmall, 2 * toSharp) << "double-size drawing: " << toSharp;

  VideoLibrarySession library(cameras_);
  CMainFrame frame(TestServices(), MainFrameServices{}, Recorder());
  frame.setGeometry(20, 20, 1100, 800);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QTest::qWait(200);
  EXPECT_EQ(frame.size(), QSize(1100, 800));
  const QPixmap frameShot = frame.grab();
  EXPECT_EQ(frameShot.size(), QSize(2200, 1600));
  EXPECT_TRUE(frameShot.save(ScreenshotPath("main.png")));
  // The left panel's buttons: double-size pictures in buttons of the design size.
  int panelButtons = 0;
  for (CSkinButton* button : frame.HomeTool()->findChildren<CSkinButton*>()) {
    if (button->NormalImage().isNull()) continue;
    ++panelButtons;
    EXPECT_EQ(button->NormalImage().devicePixelRatio(), 2.0);
    EXPECT_EQ(button->NormalImage().size(), button->NormalImage().deviceIndependentSize().toSize() * 2);
  }
  EXPECT_GT(panelButtons, 5);
}

}  // namespace
