// Pane title bar icons (16 × 16 buttons; 20 × 16 status icons) and the
// Wi-Fi list icons of the network page, which is drawn keyed on magenta.
#include "ArtworkGlyphs.h"
#include "ArtworkSets.h"

using namespace art;

namespace {

template <class Draw>
QImage Icon(int w, int h, Draw draw, const QColor& fill = Qt::transparent) {
  QImage image = Canvas(w, h, fill);
  QPainter p(&image);
  draw(p, QRectF(0, 0, w, h));
  return image;
}

// The 16-pixel glyphs get a 1-pixel margin so strokes do not touch the edge.
QRectF Inset(const QRectF& r, double by) { return r.adjusted(by, by, -by, -by); }

}  // namespace

void AddPaneArtwork(std::vector<Artwork>& out) {
  auto add = [&](const char* name, QImage image) { out.push_back({name, std::move(image)}); };
  add("icon_videownd_close.png",
      Icon(16, 16, [](QPainter& p, QRectF r) { Cross(p, Inset(r, 1), kInk, 2.6); }));
  add("icon_videownd_setting.png",
      Icon(16, 16, [](QPainter& p, QRectF r) { Gear(p, Inset(r, 0.5), kInk); }));
  add("icon_videownd_capture.png",
      Icon(16, 16, [](QPainter& p, QRectF r) { Camera(p, r, kInk); }));
  // "stop" pictures show the idle command, "start" pictures the running one.
  add("icon_videownd_recordstop.png",
      Icon(16, 16, [](QPainter& p, QRectF r) { RecordDot(p, Inset(r, 0.5), kInk, false); }));
  add("icon_videownd_recordstart.png",
      Icon(16, 16, [](QPainter& p, QRectF r) { RecordDot(p, Inset(r, 0.5), kRecord, true); }));
  add("icon_videownd_mutestop.png",
      Icon(16, 16, [](QPainter& p, QRectF r) { Speaker(p, r, kInk, false); }));
  add("icon_videownd_mutestart.png",
      Icon(16, 16, [](QPainter& p, QRectF r) { Speaker(p, r, kSkinLight, true); }));
  add("icon_videownd_speekstop.png",
      Icon(16, 16, [](QPainter& p, QRectF r) { Microphone(p, r, kInk, false); }));
  add("icon_videownd_speekstart.png",
      Icon(16, 16, [](QPainter& p, QRectF r) { Microphone(p, r, kSkinLight, true); }));
  for (const char* quality : {"SD", "HD"}) {
    add(qPrintable(QStringLiteral("icon_live_resolution%1.png").arg(quality)),
        Icon(16, 16, [&](QPainter& p, QRectF r) {
          p.setRenderHint(QPainter::Antialiasing);
          p.setPen(Qt::NoPen);
          p.setBrush(QLatin1String(quality) == QLatin1String("HD") ? kSkin : kInkOff);
          p.drawRoundedRect(r.adjusted(0, 2, 0, -2), 2, 2);
          Letters(p, r.adjusted(0, 2, 0, -2), kInk, QLatin1String(quality));
        }));
  }
  for (int level = 0; level <= 4; ++level) {
    add(qPrintable(QStringLiteral("icon_live_signal_3G_%1.png").arg(level)),
        Icon(20, 16, [&](QPainter& p, QRectF) { Bars(p, QRectF(1, -1, 18, 18), kInk, kInkOff, level); }));
    add(qPrintable(QStringLiteral("icon_live_signal_wifi_%1.png").arg(level)),
        Icon(20, 16, [&](QPainter& p, QRectF) { WifiArcs(p, QRectF(1, -1, 18, 18), kInk, kInkOff, level); }));
  }
  const QColor levelColors[] = {kRecord, kRecord, kWarning, kSuccess, kSuccess, kSuccess};
  for (int level = 0; level <= 5; ++level) {
    add(qPrintable(QStringLiteral("icon_live_battery_%1.png").arg(level)),
        Icon(20, 16, [&](QPainter& p, QRectF) {
          Battery(p, QRectF(0, -2, 20, 20), level == 0 ? kRecord : kInk, levelColors[level], level, false);
        }));
  }
  // A camera on the local network: in the place of the signal and battery.
  add("icon_live_signal_lan.png", Icon(20, 16, [](QPainter& p, QRectF) { Network(p, QRectF(2, 0, 16, 16), kInk); }));
  add("icon_live_battery_socket.png", Icon(20, 16, [](QPainter& p, QRectF) {
        Battery(p, QRectF(0, -2, 20, 20), kInk, kWarning, 0, true);
      }));
  add("icon_live_record.png", Icon(10, 10, [](QPainter& p, QRectF r) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kRecord);
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
      }));

  // The network page draws these with magenta as the transparent colour.
  const QColor key(255, 0, 255);
  for (int level = 0; level <= 4; ++level) {
    add(qPrintable(QStringLiteral("icon_wifisetting_signal_%1.png").arg(level)),
        Icon(20, 20, [&](QPainter& p, QRectF r) {
          // Drawn on white first so antialiased edges never blend into the key colour.
          QImage glyph = Canvas(20, 20, Qt::white);
          QPainter g(&glyph);
          WifiArcs(g, r, kSkin, QColor(196, 206, 214), level);
          g.end();
          for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
              if (glyph.pixel(x, y) == qRgb(255, 255, 255)) glyph.setPixel(x, y, key.rgb());
          p.drawImage(0, 0, glyph);
        }, key));
  }
}
