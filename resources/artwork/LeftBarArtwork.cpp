// The left panel: tab icons (35 × 35), function buttons (50 × 50), the move
// pad (204 × 204 with 68-pixel buttons), the side buttons, the tree's open
// icon and the panel backgrounds.
#include <functional>

#include "ArtworkGlyphs.h"
#include "ArtworkSets.h"

using namespace art;

namespace {

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// A function button: idle glyph on the panel, hover glyph on a skin tile.
QImage FunctionButton(const Glyph& glyph, bool hover, const QColor& accent = kInk) {
  // A 50 × 50 rounded tile. When idle it has a panel-line outline on a dark fill. On hover it has
  // no outline and a skin fill, and the glyph is kInk whatever the accent.
  QImage image = Canvas(50, 50);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(hover ? Qt::NoPen : QPen(kPanelLine, 1.5));
  p.setBrush(hover ? kSkin : QColor(16, 40, 60));
  p.drawRoundedRect(QRectF(1.5, 1.5, 47, 47), 8, 8);
  // The glyph sits in a centred 24-pixel box: 13 + 24 + 13 = 50.
  glyph(p, QRectF(13, 13, 24, 24), hover ? kInk : accent);
  return image;
}

QImage TabIcon(const Glyph& glyph, const QColor& color, bool underline) {
  QImage image = Canvas(35, 35);
  QPainter p(&image);
  // The glyph box sits high in the 35-pixel square to leave room for the underline, which spans y
  // 30.5 to 33.5.
  glyph(p, QRectF(6, 4, 23, 23), color);
  if (underline) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(8, 30.5, 19, 3), 1.5, 1.5);
  }
  return image;
}

QImage PadButton(const Glyph& glyph, bool selected) {
  QImage image = Canvas(68, 68);
  QPainter p(&image);
  // A transparent 68-pixel cell with a centred 28-pixel glyph (20 + 28 + 20). Selection only
  // changes the glyph colour.
  glyph(p, QRectF(20, 20, 28, 28), selected ? kSkinLight : kInk);
  return image;
}

QImage SideButton(Arrow direction) {
  QImage image = Canvas(20, 50);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(4, 20, 32, 220));
  // The rectangle starts at x = -8, so its left corners fall off the canvas and only the right
  // side is rounded.
  p.drawRoundedRect(QRectF(-8, 0, 28, 50), 8, 8);
  Chevron(p, QRectF(1, 16, 18, 18), kInk, direction, 3.0);
  return image;
}

}  // namespace

void AddLeftBarArtwork(std::vector<Artwork>& out) {
  // Takes the image by value and moves it into the list. Names are stored exactly as written.
  auto add = [&](const QString& name, QImage image) { out.push_back({name, std::move(image)}); };
  add("icon_leftbar_shrinmk1.png", SideButton(Arrow::Left));
  add("icon_leftbar_shrinmk2.png", SideButton(Arrow::Right));

  struct Tab {
    const char* part;
    Glyph glyph;
  } tabs[] = {
      {"funcbar", [](QPainter& p, const QRectF& r, const QColor& c) { Apps(p, r, c); }},
      {"devicebar", [](QPainter& p, const QRectF& r, const QColor& c) { DirectionPad(p, r, c); }},
      {"userbar", [](QPainter& p, const QRectF& r, const QColor& c) { Person(p, r, c); }},
  };
  // Each tab gives three pictures. Only the selected one has the underline and the light skin
  // colour.
  for (const Tab& tab : tabs) {
    const QString base = QStringLiteral("icon_leftbar_%1_").arg(tab.part);
    add(base + "normal.png", TabIcon(tab.glyph, kInkDim, false));
    add(base + "hover.png", TabIcon(tab.glyph, kInk, false));
    add(base + "select.png", TabIcon(tab.glyph, kSkinLight, true));
  }

  struct Button {
    const char* part;
    Glyph glyph;
    QColor accent;
  } buttons[] = {
      {"deviceopen", [](QPainter& p, const QRectF& r, const QColor& c) { Play(p, r, c); }, kInk},
      {"deviceclose", [](QPainter& p, const QRectF& r, const QColor& c) { StopSquare(p, r, c); }, kInk},
      {"recordstart", [](QPainter& p, const QRectF& r, const QColor& c) { RecordDot(p, r, c, true); }, kRecord},
      {"recordstop", [](QPainter& p, const QRectF& r, const QColor& c) {
         // The record-stop glyph is the hollow dot with a stop square inset 5 pixels on each side
         // drawn inside it.
         RecordDot(p, r, c, false);
         StopSquare(p, r.adjusted(5, 5, -5, -5), c);
       }, kInk},
      {"picturefodler", [](QPainter& p, const QRectF& r, const QColor& c) { Folder(p, r, c, false); }, kInk},
      {"videofodler", [](QPainter& p, const QRectF& r, const QColor& c) { Folder(p, r, c, true); }, kInk},
      {"setting", [](QPainter& p, const QRectF& r, const QColor& c) { Gear(p, r, c); }, kInk},
      {"pane1", [](QPainter& p, const QRectF& r, const QColor& c) { Grid(p, r, c, 1); }, kInk},
      {"pane4", [](QPainter& p, const QRectF& r, const QColor& c) { Grid(p, r, c, 2); }, kInk},
      {"pane6", [](QPainter& p, const QRectF& r, const QColor& c) { Grid(p, r, c, 3, true); }, kInk},
      {"pane9", [](QPainter& p, const QRectF& r, const QColor& c) { Grid(p, r, c, 3); }, kInk},
      {"pane16", [](QPainter& p, const QRectF& r, const QColor& c) { Grid(p, r, c, 4); }, kInk},
      {"addcamera", [](QPainter& p, const QRectF& r, const QColor& c) { AddCamera(p, r, c); }, kInk},
  };
  for (const Button& b : buttons) {
    const QString base = QStringLiteral("icon_leftbar_%1_").arg(b.part);
    add(base + "normal.png", FunctionButton(b.glyph, false, b.accent));
    // The select picture leaves the accent at its default. The hover tile draws in kInk anyway.
    add(base + "select.png", FunctionButton(b.glyph, true));
  }
  // The capture button's pictures carry their own spelling.
  const Glyph camera = [](QPainter& p, const QRectF& r, const QColor& c) { Camera(p, r, c); };
  add("icon_leftbar_capture_normal.png", FunctionButton(camera, false));
  add("icon_leftbar_captue_select.png", FunctionButton(camera, true));

  // The outer disc fills the 204-pixel pad. The inner ring, 68 to 136, matches the centre cell of
  // the 3 × 3 grid of 68-pixel pad buttons.
  QImage pad = Canvas(204, 204);
  {
    QPainter p(&pad);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kPanelLine, 2));
    p.setBrush(QColor(14, 36, 54));
    p.drawEllipse(QRectF(1, 1, 202, 202));
    p.setPen(QPen(QColor(24, 52, 76), 2));
    p.setBrush(QColor(8, 26, 40));
    p.drawEllipse(QRectF(68, 68, 68, 68));
  }
  add("icon_leftbar_movebg.png", pad);
  const Glyph refresh = [](QPainter& p, const QRectF& r, const QColor& c) { Refresh(p, r, c); };
  add("icon_leftbar_moverefresh_nor.png", PadButton(refresh, false));
  add("icon_leftbar_moverefresh_sel.png", PadButton(refresh, true));
  const std::pair<const char*, Arrow> moves[] = {
      {"up", Arrow::Up}, {"down", Arrow::Down}, {"left", Arrow::Left}, {"right", Arrow::Right}};
  for (const auto& [part, direction] : moves) {
    // The binding is copied into `d` because structured bindings cannot be captured by a lambda
    // before C++20.
    const Arrow d = direction;
    const Glyph arrow = [d](QPainter& p, const QRectF& r, const QColor& c) { Triangle(p, r, c, d); };
    add(QStringLiteral("icon_leftbar_move%1_nor.png").arg(part), PadButton(arrow, false));
    add(QStringLiteral("icon_leftbar_move%1_sel.png").arg(part), PadButton(arrow, true));
  }

  // A 25-pixel skin disc with the camera glyph centred on it.
  QImage head = Canvas(25, 25);
  {
    QPainter p(&head);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kSkin);
    p.drawEllipse(QRectF(0.5, 0.5, 24, 24));
    Camera(p, QRectF(4.5, 4, 16, 16), kInk);
  }
  add("icon_camera_head.png", head);

  // The gradient covers the whole picture. The kPanel fill only matters as the canvas colour, and
  // as a .bmp the picture is saved opaque.
  QImage list = Canvas(240, 250, kPanel);
  {
    QPainter p(&list);
    QLinearGradient g(0, 0, 0, 250);
    g.setColorAt(0, QColor(12, 34, 52));
    g.setColorAt(1, QColor(6, 22, 36));
    p.fillRect(list.rect(), g);
  }
  add("bg_leftbar_devicelist.bmp", list);
  // A title-bar fill with a one-pixel panel line along the top.
  QImage tabbar = Canvas(20, 50, kTitleBar);
  {
    QPainter p(&tabbar);
    p.fillRect(QRect(0, 0, 20, 1), kPanelLine);
  }
  add("bg_leftbar_tabbar.bmp", tabbar);
}
