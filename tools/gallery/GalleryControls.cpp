/*
 * Builds the gallery's tiles. Each Add function appends one titled section to a GallerySheet and
 * fills it with images from the resource folder, or with controls put into each state and captured
 * as images. Windowless controls are created against a SheetHost, driven into a state through
 * their own mouse and setter calls, then painted by DrawControl onto a ground colour and cropped
 * to their bounds. Widget controls are parented to an unshown QWidget and captured with grab(),
 * with hover and press produced by sent events or setters. Controls are created fresh for the tile
 * that shows them, so no state carries over from one tile to the next.
 */
#include "GalleryControls.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImageReader>
#include <QPainter>

#include "controls/AreaControls.h"
#include "controls/CBitmapEx.h"
#include "controls/CEditEx.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "controls/CSkinTab.h"
#include "controls/ControlButtons.h"
#include "controls/FramedControls.h"
#include "controls/MessageBoxHud.h"
#include "controls/UiMetrics.h"
#include "strings/StringTable.h"

namespace {

// Converts the string-table text for an id into a QString for captions and control labels.
QString Text(int id) { return QString::fromStdString(LoadText(id)); }

// Stands in for the window that normally hosts windowless controls. Notifications and repaint
// requests are dropped because tiles are painted only when DrawControl asks. HostWindow hands out
// a member widget that is never shown.
class SheetHost : public IControlHost {
 public:
  QWidget* HostWindow() override { return &widget; }
  void OnControlNotify(int, int, int) override {}
  void RepaintControl(const QRect&) override {}
  QWidget widget;
};

// Paints a control into an image that spans from the origin to the control's bottom-right corner,
// then crops it to the bounds. The image is pre-filled with the ground colour so translucent
// pixels blend over it. A 69×26 control at (0,0) gives a 69×26 image; one at (10,5) would be
// painted into a 79×31 image and cut back to 69×26.
QImage DrawControl(CControlBase& control, const QColor& ground) {
  const QRect b = control.GetBounds();
  QImage image(b.right() + 1, b.bottom() + 1, QImage::Format_ARGB32_Premultiplied);
  image.fill(ground);
  QPainter p(&image);
  control.Draw(p);
  p.end();
  return image.copy(b);
}

// The two grounds a tile can sit on. The same colour is passed to both DrawControl and Tile, so
// the control and the tile margin around it match.
const QColor kLight(243, 246, 249);
const QColor kDark(4, 20, 32);

}  // namespace

// Tiles each png, bmp or gif in the resource folder in name order. A file that fails to load reads
// as a null image and gets a tile sized by its caption alone.
void AddImages(GallerySheet& sheet) {
  sheet.Section(QStringLiteral("Images (%1)").arg(ResourceFolder()));
  const QStringList names = QDir(ResourceFolder()).entryList({"*.png", "*.bmp", "*.gif"}, QDir::Files, QDir::Name);
  for (const QString& name : names) {
    QImageReader reader(ResourceFolder() + name);
    const QImage image = reader.read();
    // Uses the light ground for the Login_ images except the close and minimise buttons, and for
    // the three other prefixes. Every other image is shown on kDark.
    const bool onLight = (name.startsWith("Login_") && !name.startsWith("Login_close") &&
                          !name.startsWith("Login_min")) || name.startsWith("icon_msghint") ||
                         name.startsWith("icon_wifisetting") || name.startsWith("gif_laoding");
    // Images no larger than 25×25 are doubled, so a 20×20 icon is shown at 40×40, while a 26×20
    // image stays at its own size.
    const int zoom = image.width() <= 25 && image.height() <= 25 ? 2 : 1;
    // The network list draws these keyed on magenta; show them as they appear there.
    const bool keyed = name.startsWith("icon_wifisetting");
    sheet.Tile(keyed ? KeyOut(image, QColor(255, 0, 255)) : image, name, onLight ? kLight : kDark, zoom);
  }
}

// Builds every windowless control against one SheetHost declared first, so the host outlives each
// control that points at it.
void AddWindowlessControls(GallerySheet& sheet) {
  SheetHost host;
  sheet.Section(QStringLiteral("Login controls"));
  const char* states[] = {"normal", "hot", "pressed"};
  // For s=1 the code calls MouseMove at (5,5). For s=2 it calls MouseMove and then ButtonDown, so
  // the pressed tile has also been entered first.
  for (int s = 0; s < 3; ++s) {
    CButtonEx button(&host, 1136, QRect(0, 0, 69, 26), Text(159), true, false);
    button.LoadImageFile(ResourcePath("Login_btn.png"));
    if (s >= 1) button.MouseMove(0, 5, 5);
    if (s == 2) button.ButtonDown(0, 5, 5);
    sheet.Tile(DrawControl(button, kLight), QStringLiteral("button %1").arg(states[s]), kLight, 2);
    for (const char* file : {"Login_close.png", "Login_min.png"}) {
      // The close image is 39 pixels wide and the minimise image 28; both are 20 high.
      CImageButton image(&host, 1138, QRect(0, 0, QString(file).contains("close") ? 39 : 28, 20), "", true, false);
      image.LoadImageFile(ResourcePath(file));
      if (s >= 1) image.MouseMove(0, 5, 5);
      if (s == 2) image.ButtonDown(0, 5, 5);
      sheet.Tile(DrawControl(image, kDark), QStringLiteral("%1 %2").arg(file, states[s]), kDark, 2);
    }
  }
  // Built like the looped button except that the last constructor argument is true, which gives
  // the disabled tile.
  CButtonEx disabled(&host, 1136, QRect(0, 0, 69, 26), Text(159), true, true);
  disabled.LoadImageFile(ResourcePath("Login_btn.png"));
  sheet.Tile(DrawControl(disabled, kLight), QStringLiteral("button disabled"), kLight, 2);

  // Each row applies tick, then hover, then disabled, in that order. The ticked rows also use a
  // different text id from the clear ones.
  struct Tick {
    bool ticked, hot, disabled;
    const char* label;
  } ticks[] = {{false, false, false, "clear"}, {false, true, false, "clear hot"},
               {true, false, false, "ticked"}, {true, true, false, "ticked hot"},
               {true, false, true, "ticked disabled"}};
  for (const Tick& t : ticks) {
    CCheckButton box(&host, 1132, QRect(0, 0, 130, 17), Text(t.ticked ? 158 : 157), true, false);
    box.LoadImageFile(ResourcePath("Login_CheckBox.png"));
    box.SetTicked(t.ticked);
    if (t.hot) box.MouseMove(0, 3, 3);
    box.SetDisabled(t.disabled);
    sheet.Tile(DrawControl(box, kLight), QStringLiteral("check %1").arg(t.label), kLight, 2);
  }
  // The edit tiles, including the password one, use zoom 1, unlike the doubled buttons and
  // checkboxes.
  for (int hover = 0; hover < 2; ++hover) {
    CEditEx edit(&host, 1130, QRect(0, 0, 191, 28), "user@example.com", true, false, false);
    edit.LoadImageFile(ResourcePath("Login_edit_bk.png"));
    if (hover) edit.MouseMove(0, 5, 5);
    sheet.Tile(DrawControl(edit, kLight), hover ? "edit hover" : "edit", kLight);
  }
  CEditEx password(&host, 1131, QRect(0, 0, 191, 28), "secret pass", true, false, true);
  password.LoadImageFile(ResourcePath("Login_edit_bk.png"));
  sheet.Tile(DrawControl(password, kLight), "password edit", kLight);

  // Two areas share one hand-made 380×60 image instead of going through DrawControl: a 24-pixel
  // strip at the top with SetTransparency(0, 100) and a 36-pixel band below it with (88, 88), both
  // over kLight.
  QImage band(380, 60, QImage::Format_ARGB32_Premultiplied);
  band.fill(kLight);
  {
    CArea area(&host, 1142, QRect(0, 24, 380, 36), "", true, false);
    area.SetFillColor(QColor(0x80, 0x80, 0x80));
    area.SetTransparency(88, 88);
    QPainter p(&band);
    area.Draw(p);
    CArea ramp(&host, 1142, QRect(0, 0, 380, 24), "", true, false);
    ramp.SetFillColor(QColor(0x80, 0x80, 0x80));
    ramp.SetTransparency(0, 100);
    ramp.Draw(p);
  }
  // Tiled only after the painter's scope has closed, so the painter has finished drawing into
  // band.
  sheet.Tile(band, "area: 0 %→100 % ramp, 88 % band", kLight);
  CPhotoFrame photo(&host, 1129, QRect(0, 0, 87, 87), "", true, false);
  photo.LoadImageFile(ResourcePath("Login_head.png"));
  photo.LoadFrameImage(ResourcePath("Login_head_bk.png"));
  sheet.Tile(DrawControl(photo, kLight), "photo frame", kLight);
}

// Real QWidget controls are parented to an unshown widget and captured with grab(), which renders
// the child tree offscreen. Each state gets a fresh ground and button, so an earlier state cannot
// leak into a later tile.
void AddWidgetControls(GallerySheet& sheet) {
  sheet.Section(QStringLiteral("Skin button, static, tab, group box"));
  const char* states[] = {"normal", "hover", "pressed", "disabled"};
  for (int s = 0; s < 4; ++s) {
    QWidget ground;
    ground.setAutoFillBackground(true);
    ground.setPalette(QPalette(kDark));
    ground.resize(60, 60);
    CSkinButton button(&ground, 1041);
    button.SetImages(ResourcePath("icon_leftbar_deviceopen_normal.png"),
                     ResourcePath("icon_leftbar_deviceopen_select.png"), true);
    button.move(5, 5);
    if (s == 1) {
      // No real pointer exists offscreen, so hover is produced by sending an enter event at (5,5)
      // straight to the button.
      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QApplication::sendEvent(&button, &enter);
    }
    if (s == 2) button.setDown(true);
    if (s == 3) button.setEnabled(false);
    sheet.Tile(ground.grab().toImage(), QStringLiteral("skin button %1").arg(states[s]), kDark);
  }

  // Both statics share one 200×60 dark panel. The first sits at y=0; the second sits at y=30 with
  // a blue brush and centred text.
  QWidget statics;
  statics.resize(200, 60);
  statics.setAutoFillBackground(true);
  statics.setPalette(QPalette(kDark));
  CSkinStatic plain(&statics, 1143);
  plain.setGeometry(0, 0, 200, 25);
  plain.SetLabel(Text(160), 10, Qt::white);
  CSkinStatic brushed(&statics, 1145);
  brushed.setGeometry(0, 30, 200, 25);
  brushed.SetBrush(QColor(0, 133, 204));
  brushed.SetAlignment(Qt::AlignHCenter);
  brushed.SetLabel(Text(159), 0, Qt::white);
  sheet.Tile(statics.grab().toImage(), "skin statics", kDark);

  // States 0 to 2 select that tab index. State 3 sets no selection and instead sends a plain mouse
  // move at (200, 25), near the right end of the 240-pixel tab.
  for (int state = 0; state < 4; ++state) {
    QWidget panel;
    panel.resize(240, 50);
    CSkinTab tab(&panel, 1004);
    tab.setGeometry(0, 0, 240, 50);
    tab.BackgroundBitmap().LoadFromFile(ResourcePath("bg_leftbar_tabbar.bmp"));
    // Each item's three images come from one prefix: funcbar gives
    // icon_leftbar_funcbar_normal.png, icon_leftbar_funcbar_hover.png and
    // icon_leftbar_funcbar_select.png.
    for (const char* part : {"funcbar", "devicebar", "userbar"}) {
      const QString base = ResourcePath(QStringLiteral("icon_leftbar_%1_").arg(part));
      tab.AddItem(base + "normal.png", base + "hover.png", base + "select.png", nullptr);
    }
    if (state < 3) tab.SetSelectedIndex(state);
    QString label = QStringLiteral("tab %1 selected").arg(state);
    if (state == 3) {
      QMouseEvent move(QEvent::MouseMove, QPointF(200, 25), QPointF(200, 25), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(&tab, &move);
      label = "tab 1 selected, 2 hovered";
    }
    sheet.Tile(panel.grab().toImage(), label, kDark);
  }
  // The group box is shown unhighlighted and then highlighted on a white page, and the tile ground
  // is white to match.
  for (bool highlighted : {false, true}) {
    QWidget page;
    page.resize(220, 70);
    page.setAutoFillBackground(true);
    page.setPalette(QPalette(Qt::white));
    CGroupBoxEx box(Text(157), &page);
    box.setGeometry(0, 0, 220, 70);
    box.SetHighlighted(highlighted);
    sheet.Tile(page.grab().toImage(), highlighted ? "group box highlighted" : "group box", Qt::white);
  }
}

// Builds each HUD style over an unshown 600×200 owner and captures it with grab().
void AddHuds(GallerySheet& sheet) {
  sheet.Section(QStringLiteral("Message HUD"));
  QWidget owner;
  owner.resize(600, 200);
  struct Hud {
    HudStyle style;
    QString text;
    const char* label;
  } huds[] = {{HudText, Text(255), "text"}, {HudBusy, Text(254), "busy"},
              {HudSuccess, Text(255), "success"}, {HudError, Text(254), "error"}};
  for (const Hud& h : huds) {
    CMessageBoxHud hud(&owner, "MessageBoxHud", h.text, 0, h.style);
    // The HUD is a stack object, so delete-on-close is turned off to keep a close from scheduling
    // its deletion.
    hud.setAttribute(Qt::WA_DeleteOnClose, false);
    sheet.Tile(hud.grab().toImage(), QStringLiteral("HUD %1").arg(h.label), kLight);
  }
}
