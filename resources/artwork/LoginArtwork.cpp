// The login window's pictures, the HUD icons and the two animations.
#include <QPainterPath>
#include <cmath>

#include "ArtworkGlyphs.h"
#include "ArtworkSets.h"
#include "GifWriter.h"

using namespace art;

namespace {

// `frames` state pictures of w × h side by side, each drawn by `draw(p, rect, n)`.
template <class Draw>
QImage Strip(int frames, int w, int h, Draw draw) {
  // Frame n occupies x from n × w to (n + 1) × w. For example, four 39-pixel frames make a
  // 156-pixel strip.
  QImage image = Canvas(frames * w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int n = 0; n < frames; ++n) draw(p, QRectF(n * w, 0, w, h), n);
  return image;
}

QImage Background() {
  // A light 380 × 280 ground with a banner gradient over the top 128 rows. A 2-pixel skin rule
  // ends the banner.
  QImage image = Canvas(380, 280, QColor(243, 246, 249));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient banner(0, 0, 380, 130);
  banner.setColorAt(0, kTitleBar);
  banner.setColorAt(1, QColor(0, 70, 112));
  p.fillRect(QRect(0, 0, 380, 128), banner);
  // A lens motif: concentric rings in the skin colour fading out.
  for (int i = 0; i < 5; ++i) {
    QColor ring = kSkin;
    // Each ring is 16 pixels wider and 16 alpha steps fainter. The five rings have radii 18 to 82
    // and alpha 90 down to 26.
    ring.setAlpha(90 - i * 16);
    p.setPen(QPen(ring, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(318, 64), 18 + i * 16, 18 + i * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kSkin);
  p.drawEllipse(QPointF(318, 64), 9, 9);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(34);
  p.setFont(font);
  p.setPen(kInk);
  p.drawText(QRect(24, 48, 220, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ravik"));
  p.fillRect(QRect(0, 128, 380, 2), kSkin);
  return image;
}

QImage Avatar() {
  QImage image = Canvas(85, 85);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 85);
  g.setColorAt(0, kSkinLight);
  g.setColorAt(1, kSkinDark);
  p.fillRect(image.rect(), g);
  Person(p, QRectF(12, 14, 61, 61), kInk);
  return image;
}

QImage AvatarFrame() {
  // Two pixels larger than the 85-pixel avatar, so it can surround it by one pixel on each side.
  QImage image = Canvas(87, 87);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(1, 1, 85, 85), 3, 3);
  p.setPen(QPen(QColor(180, 194, 206), 1));
  p.drawRoundedRect(QRectF(0.5, 0.5, 86, 86), 4, 4);
  return image;
}

// A spinner of eight dots whose darkness runs round once per cycle.
QImage SpinnerFrame(int step, int size) {
  // Dots are placed clockwise from the top, since screen y points down.
  QImage image = Canvas(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double c = size / 2.0, r = size * 0.36, dot = size * 0.09;
  for (int i = 0; i < 8; ++i) {
    // `age` counts the steps since dot i was darkest. At step 2, dot 2 has age 0 (shade 24, radius
    // enlarged by 0.6) and dot 1 has age 1 (shade 50). The dot with age 7 is lightest, at 206.
    const int age = (step - i + 8) % 8;
    const int shade = 24 + age * 26;
    p.setBrush(QColor(shade, shade, shade));
    const double a = i * M_PI / 4 - M_PI / 2;
    p.drawEllipse(QPointF(c + r * std::cos(a), c + r * std::sin(a)), dot + (age == 0 ? 0.6 : 0), dot + (age == 0 ? 0.6 : 0));
  }
  return image;
}

}  // namespace

void AddLoginAndHudArtwork(std::vector<Artwork>& out) {
  auto add = [&](const QString& name, QImage image) { out.push_back({name, std::move(image)}); };
  add("Login_bk.bmp", Background());
  add("Login_head.png", Avatar());
  add("Login_head_bk.png", AvatarFrame());
  // Frames: normal, hot, pressed, and a disabled look.
  add("Login_close.png", Strip(4, 39, 20, [](QPainter& p, QRectF r, int n) {
        const QColor fills[] = {Qt::transparent, QColor(220, 52, 52), QColor(170, 30, 30), Qt::transparent};
        p.fillRect(r, fills[n]);
        // A 16-pixel cross centred in its frame. The last, disabled frame draws it dim on no fill.
        Cross(p, QRectF(r.center().x() - 8, 2, 16, 16), n == 3 ? kInkDim : kInk, 2.2);
      }));
  add("Login_min.png", Strip(4, 28, 20, [](QPainter& p, QRectF r, int n) {
        const QColor fills[] = {Qt::transparent, QColor(255, 255, 255, 48), QColor(255, 255, 255, 24), Qt::transparent};
        p.fillRect(r, fills[n]);
        Minus(p, QRectF(r.center().x() - 8, 2, 16, 16), n == 3 ? kInkDim : kInk);
      }));
  add("Login_edit_bk.png", Strip(2, 40, 28, [](QPainter& p, QRectF r, int n) {
        // The second frame differs only in its skin-coloured border.
        p.setPen(QPen(n == 1 ? kSkin : QColor(176, 188, 200), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
      }));
  // 0 clear, 1 clear and hot, 2 ticked, 3 unused, 4 ticked and hot, 5 unused.
  add("Login_CheckBox.png", Strip(6, 15, 15, [](QPainter& p, QRectF r, int n) {
        // Frames 2 to 5 are ticked. The spare frames 3 and 5 are drawn grey.
        const bool ticked = n >= 2, hot = n == 1 || n == 4, spare = n == 3 || n == 5;
        const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(spare ? QColor(170, 170, 170) : (hot || ticked ? kSkin : QColor(150, 164, 178)), 1));
        p.setBrush(ticked ? (spare ? QColor(190, 190, 190) : (hot ? kSkinLight : kSkin)) : QBrush(Qt::white));
        p.drawRoundedRect(box, 2.5, 2.5);
        if (ticked) Check(p, r.adjusted(1, 1, -1, -1), Qt::white, 3.0);
      }));
  add("Login_btn.png", Strip(4, 40, 26, [](QPainter& p, QRectF r, int n) {
        const QColor fills[] = {kSkin, kSkinLight, kSkinDark, QColor(150, 160, 170)};
        p.setPen(Qt::NoPen);
        p.setBrush(fills[n]);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
      }));

  for (bool success : {true, false}) {
    QImage icon = Canvas(24, 24);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(success ? kSuccess : kRecord);
    p.drawEllipse(QRectF(1, 1, 22, 22));
    if (success) Check(p, QRectF(2, 2, 20, 20), Qt::white, 3.0);
    else Cross(p, QRectF(3, 3, 18, 18), Qt::white, 3.0);
    // Ends the painter so the drawing is finished before the image is handed on.
    p.end();
    add(success ? "icon_msghint_success.png" : "icon_msghint_error.png", icon);
  }
}

// Returns only the names actually written, which main checks for a count of two. main resets the
// canvas scale to 1 first, so both are drawn at their stated size.
std::vector<QString> WriteAnimations(const QString& folder) {
  std::vector<QString> written;
  // Loading: dark dots for light grounds (the HUD and the login band).
  {
    // The dots' greys (24 to 206) lie between this matte and black, so the projection spreads them
    // along the ramp. The clear ground falls to transparent index 0.
    const QColor matte(236, 236, 236), ink(0, 0, 0);
    std::vector<GifFrame> frames;
    for (int step = 0; step < 8; ++step)
      frames.push_back({RampIndices(SpinnerFrame(step, 25), matte, ink), 10});
    const QString name = QStringLiteral("gif_laoding_black_1_25.gif");
    if (WriteGif(folder + "/" + name, 25, 25, RampPalette(matte, ink), 0, frames))
      written.push_back(name);
  }
  // Refresh: the pad's refresh arrows turning, over the pad's dark centre.
  {
    const QColor matte(8, 26, 40), ink(38, 170, 240);
    std::vector<GifFrame> frames;
    for (int step = 0; step < 12; ++step) {
      QImage frame = Canvas(68, 68);
      QPainter p(&frame);
      // Twelve steps of 30° make a full turn. At 6 hundredths each, that is 0.72 s per turn.
      Refresh(p, QRectF(20, 20, 28, 28), ink, step * 30.0);
      // The painter must end before RampIndices reads the frame.
      p.end();
      frames.push_back({RampIndices(frame, matte, ink), 6});
    }
    const QString name = QStringLiteral("gif_leftbar_moverefresh.gif");
    if (WriteGif(folder + "/" + name, 68, 68, RampPalette(matte, ink), 0, frames))
      written.push_back(name);
  }
  return written;
}
