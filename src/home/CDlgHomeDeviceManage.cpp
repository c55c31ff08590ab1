// The panel's construction, geometry, tree filling and sign-out.  Commands
// are in DeviceManageCommands.cpp, the list refresh in CameraListRefresh.cpp.
#include "home/CDlgHomeDeviceManage.h"

#include <QLabel>
#include <QPainter>
#include <QPoint>

#include <algorithm>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "controls/CPictureEx.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinTab.h"
#include "controls/Mirroring.h"
#include "controls/UiMetrics.h"
#include "home/CTreeCtrlCamera.h"
#include "home/HomeGeometry.h"
#include "home/HomeIds.h"
#include "home/HomeWidgets.h"
#include "home/LocalCameraSecrets.h"
#include "liveview/WorkerMessages.h"
#include "state/ProcessState.h"
#include "store/CameraDB.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "util/Versions.h"

using namespace home;

namespace {
const QColor kSeparatorColour(32, 53, 81);
constexpr int kTreeRowHeight = 35;
constexpr int kTreeIconSize = 25;

QString Text(int id) { return QString::fromStdString(LoadText(id)); }
QString Res(const char* name) { return ResourcePath(QString::fromLatin1(name)); }
QString Pair(int labelId, const std::string& value) {
  return QStringLiteral("%1\uFF1A%2").arg(Text(labelId), QString::fromStdString(value));
}
}  // namespace

// The pages are built before the tab bar, which takes them as its items, and LayOutPages runs last
// because it places the buttons and move pad those steps create.
CDlgHomeDeviceManage::CDlgHomeDeviceManage(QWidget* parent, const Services& services, WorkerPoster poster)
    : QWidget(parent),
      services_(services),
      state_(*services.state),
      cameras_(*services.cameras),
      db_(services.database),
      post_(std::move(poster)) {
  setObjectName(QStringLiteral("HomeDeviceManage"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  tree_ = new CTreeCtrlCamera(this, db_, cameras_, post_);
  tree_->setAccessibleName(Text(TextId::kCameraListTab));
  tree_->SetItemMetrics(kTreeRowHeight, kTreeIconSize);
  // The tree resolves a uid through FindListedCamera, so cameras handed over for removal are
  // skipped.
  tree_->SetCameraFinder([this](const std::string& uid) { return FindListedCamera(uid); });
  connect(tree_, &CTreeCtrlCamera::addLocalCameraRequested, this, [this] { AddLocalCamera(); });
  connect(tree_, &CTreeCtrlCamera::editLocalCameraRequested, this,
          [this](const QString& uid) { EditLocalCamera(uid.toStdString()); });
  connect(tree_, &CTreeCtrlCamera::removeLocalCameraRequested, this,
          [this](const QString& uid) { RemoveLocalCamera(uid.toStdString()); });
  CreateFunctionPage();
  CreateDevicePage();
  CreateUserPage();
  CreateTabBar();
  LayOutPages();
}

// Without a poster the message is dropped, so the panel works with no grid worker.
void CDlgHomeDeviceManage::Post(unsigned int message, uintptr_t wParam, intptr_t lParam) {
  if (post_) post_(message, wParam, lParam);
}

// Records the button in buttons_ under its id, where Button and LayOutPages find it; a click runs
// OnCommand with that id.
CSkinButton* CDlgHomeDeviceManage::AddButton(QWidget* page, int id, const QString& normal, const QString& hover,
                                             int tipId) {
  auto* button = new CSkinButton(page, id);
  button->SetImages(normal, hover, true);
  button->setToolTip(Text(tipId));
  connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
  buttons_[id] = button;
  return button;
}

void CDlgHomeDeviceManage::CreateFunctionPage() {
  functionPage_ = new CImagePage(this, kFunctionPageId, Res("bg_leftbar_devicelist.bmp"));
  static constexpr struct {
    int id;
    const char* part;
    int tip;
  } kButtons[] = {
      {kOpenAllButton, "deviceopen", TextId::kAllCamerasStart},
      {kCloseAllButton, "deviceclose", TextId::kAllCamerasStop},
      {kRecordStartButton, "recordstart", TextId::kAllStartRecording},
      {kRecordStopButton, "recordstop", TextId::kAllStopRecording},
      {kPictureFolderButton, "picturefodler", TextId::kPictureFolder},
      {kVideoFolderButton, "videofodler", TextId::kVideoFolder},
      {kSettingsButton, "setting", TextId::kSystemSettings},
      {kPane1Button, "pane1", TextId::kOnePane},
      {kPane4Button, "pane4", TextId::kFourPanes},
      {kPane6Button, "pane6", TextId::kSixPanes},
      {kPane9Button, "pane9", TextId::kNinePanes},
      {kPane16Button, "pane16", TextId::kSixteenPanes},
      {kAddCameraButton, "addcamera", TextId::kAddLocalCamera},
  };
  for (const auto& b : kButtons) {
    // A part such as "setting" gives icon_leftbar_setting_normal.png and
    // icon_leftbar_setting_select.png.
    const QString base = QStringLiteral("icon_leftbar_%1").arg(QLatin1String(b.part));
    AddButton(functionPage_, b.id, ResourcePath(base + QStringLiteral("_normal.png")),
              ResourcePath(base + QStringLiteral("_select.png")), b.tip);
  }
  // The capture button's pictures are named apart from the others.
  AddButton(functionPage_, kCaptureButton, Res("icon_leftbar_capture_normal.png"),
            Res("icon_leftbar_captue_select.png"), TextId::kCapture);
}

// The device page holds the pad's backdrop, the refresh button in its middle and four arrows,
// whose pictures end in _nor and _sel rather than _normal and _select.
void CDlgHomeDeviceManage::CreateDevicePage() {
  devicePage_ = new CImagePage(this, kDevicePageId, Res("bg_leftbar_devicelist.bmp"));
  movePad_ = new CImageStill(devicePage_, kMovePadId, Res("icon_leftbar_movebg.png"));
  movePad_->resize(kMovePadSize, kMovePadSize);
  AddButton(devicePage_, kRefreshButton, Res("icon_leftbar_moverefresh_nor.png"),
            Res("icon_leftbar_moverefresh_sel.png"), TextId::kRefreshList);
  static constexpr struct {
    int id;
    const char* part;
    int tip;
  } kMoves[] = {
      {kMoveUpButton, "up", TextId::kMoveUp},
      {kMoveLeftButton, "left", TextId::kMoveLeft},
      {kMoveRightButton, "right", TextId::kMoveRight},
      {kMoveDownButton, "down", TextId::kMoveDown},
  };
  for (const auto& m : kMoves) {
    const QString base = QStringLiteral("icon_leftbar_move%1").arg(QLatin1String(m.part));
    CSkinButton* arrow = AddButton(devicePage_, m.id, ResourcePath(base + QStringLiteral("_nor.png")),
                                   ResourcePath(base + QStringLiteral("_sel.png")), m.tip);
    // Besides the click AddButton connects to OnCommand, press and release drive a camera move
    // that lasts while the arrow is held.
    connect(arrow, &QAbstractButton::pressed, this, [this, id = m.id] { MovePadPressed(id); });
    connect(arrow, &QAbstractButton::released, this, [this] { MovePadReleased(); });
  }
}

void CDlgHomeDeviceManage::CreateUserPage() {
  userPage_ = new CImagePage(this, kUserPageId, Res("bg_leftbar_devicelist.bmp"));
  // Each label is a 200 by 25 px box at the given point, in a 14-point white font.
  auto makeText = [this](int x, int y) {
    auto* label = new QLabel(userPage_);
    PlaceWidget(label, QRect(x, y, 200, 25));
    label->setFont(MakeUiFont(14));
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
  };
  accountLabel_ = makeText(10, 10);
  versionLabel_ = makeText(10, 35);
  versionLabel_->setText(Pair(TextId::kVersion, GetFileVersionText()));
  // Needs accountLabel_, so it comes after the labels are made.
  RewriteAccountText();
  // The links sit side by side, each as wide as its text needs (at least the
  // original 100 px); one that no longer fits the page's 240 px moves to the
  // next row, so a long translation is never cut.
  constexpr int kPageRight = 230, kLinkHeight = 25;
  QPoint at(10, 75);
  for (const auto& [id, textId] : {std::pair{kCheckUpdateLink, TextId::kCheckUpdate},
                                   std::pair{kSignOutLink, TextId::kSignOut}}) {
    auto* link = new CLinkText(userPage_, id, Text(textId));
    const int width = std::max(100, link->sizeHint().width());
    // Only a link that does not start its row moves down. Example: a first link 100 px wide at x
    // 10 puts the next at 120; if that one is 130 px wide, 120 + 130 = 250 > 230, so it goes to
    // (10, 105).
    if (at.x() > 10 && at.x() + width > kPageRight) at = QPoint(10, at.y() + kLinkHeight + 5);
    PlaceWidget(link, QRect(at, QSize(width, kLinkHeight)));
    at.rx() += width + 10;
    // Each link's clicked signal goes straight to OnCommand, as the buttons' clicks do.
    connect(link, &CLinkText::clicked, this, &CDlgHomeDeviceManage::OnCommand);
  }
}

void CDlgHomeDeviceManage::CreateTabBar() {
  tabBar_ = new CSkinTab(this, kTabBarId);
  tabBar_->BackgroundBitmap().LoadFromFile(Res("bg_leftbar_tabbar.bmp"));
  const struct {
    const char* part;
    QWidget* page;
    int name;
  } tabs[] = {{"funcbar", functionPage_, TextId::kFunctionsTab},
              {"devicebar", devicePage_, TextId::kCameraListTab},
              {"userbar", userPage_, TextId::kAccount}};
  for (const auto& tab : tabs) {
    const QString base = QStringLiteral("icon_leftbar_%1").arg(QLatin1String(tab.part));
    tabBar_->AddItem(ResourcePath(base + QStringLiteral("_normal.png")),
                     ResourcePath(base + QStringLiteral("_hover.png")),
                     ResourcePath(base + QStringLiteral("_select.png")), tab.page);
    // Count() - 1 is the index of the tab just added, so each name lands on its own tab.
    tabBar_->SetItemName(tabBar_->Count() - 1, Text(tab.name));
  }
  // A new strip selects its second tab; the panel opens on its functions.
  tabBar_->SetSelectedIndex(0);
}

// Any other id gives null.
QWidget* CDlgHomeDeviceManage::Page(int id) const {
  switch (id) {
    case kFunctionPageId: return functionPage_;
    case kDevicePageId: return devicePage_;
    case kUserPageId: return userPage_;
    default: return nullptr;
  }
}

// Null for an id never added; LayOutMovePad uses the refresh and arrow buttons without a check, so
// CreateDevicePage must have run first.
CSkinButton* CDlgHomeDeviceManage::Button(int id) const {
  auto found = buttons_.find(id);
  return found == buttons_.end() ? nullptr : found->second;
}

void CDlgHomeDeviceManage::LayOutMovePad() {
  // The pad stands for the video's directions, and video is never mirrored:
  // it keeps its places in every language, so that each arrow still points
  // the way it moves the picture.  (Mirroring both the places and the arrows
  // would show the same pad with the commands swapped.)
  const QRect page = devicePage_->rect();
  // The backdrop is centred on the page with a 1 px offset, like the arrows below.
  movePad_->move(page.center().x() - kMovePadSize / 2 + 1, page.center().y() - kMovePadSize / 2 + 1);
  CSkinButton* refresh = Button(kRefreshButton);
  const QSize r = refresh->size();
  const QPoint c(page.width() / 2, page.height() / 2);
  refresh->move(c.x() - r.width() / 2, c.y() - r.height() / 2);
  // The arrows are placed from the refresh button's final rectangle, so it must be moved first.
  const QRect mid = refresh->geometry();
  // Each arrow touches the refresh button on its side.
  CSkinButton* up = Button(kMoveUpButton);
  CSkinButton* down = Button(kMoveDownButton);
  CSkinButton* left = Button(kMoveLeftButton);
  CSkinButton* right = Button(kMoveRightButton);
  // Each pad widget keeps the video's orientation before it is placed.
  for (QWidget* w : {static_cast<QWidget*>(movePad_), static_cast<QWidget*>(refresh), static_cast<QWidget*>(up),
                     static_cast<QWidget*>(down), static_cast<QWidget*>(left), static_cast<QWidget*>(right)})
    KeepVideoOrientation(w);
  up->move(mid.center().x() - up->width() / 2 + 1, mid.top() - up->height());
  // QRect's bottom() and right() are the last pixel inside, so +1 is the first one outside: a
  // refresh button at y 100, 40 px high, ends at 139 and the down arrow starts at 140, while the
  // up arrow ends at 99.
  down->move(mid.center().x() - down->width() / 2 + 1, mid.bottom() + 1);
  left->move(mid.left() - left->width(), mid.center().y() - left->height() / 2 + 1);
  right->move(mid.right() + 1, mid.center().y() - right->height() / 2 + 1);
  // The refresh animation may not exist yet; when it does, it is centred on the refresh button.
  if (refreshAnimation_)
    refreshAnimation_->move(mid.center().x() - refreshAnimation_->width() / 2 + 1,
                            mid.center().y() - refreshAnimation_->height() / 2 + 1);
}

void CDlgHomeDeviceManage::LayOutPages() {
  // All rectangles come from the panel's current size, recomputed on each resize.
  const PanelAreas areas = ComputePanelAreas(width(), height());
  PlaceWidget(tree_, areas.tree);
  for (QWidget* page : {static_cast<QWidget*>(functionPage_), static_cast<QWidget*>(devicePage_),
                        static_cast<QWidget*>(userPage_)})
    PlaceWidget(page, areas.pages);
  PlaceWidget(tabBar_, areas.tabBar);
  for (const auto& [id, button] : buttons_) {
    const QRect cell = FunctionButtonRect(id, areas.pages.width());
    // An empty cell leaves the button where it is, as for the pad's buttons, which LayOutMovePad
    // places.
    if (!cell.isEmpty()) PlaceWidget(button, cell);
  }
  // Last, because it centres on the device page's rectangle just set.
  LayOutMovePad();
}

void CDlgHomeDeviceManage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Every resize recomputes all placement from the new size.
  LayOutPages();
}

void CDlgHomeDeviceManage::paintEvent(QPaintEvent*) {
  // The children cover everything but the separator line.
  QPainter painter(this);
  const PanelAreas areas = ComputePanelAreas(width(), height());
  // The widget is marked opaque, so Qt does not clear it; this strip, the only part no child
  // covers, is filled here before the line is drawn on top of it.
  painter.fillRect(QRect(0, areas.lineY, width(), areas.pages.top() - areas.lineY), TitleBarColor());
  painter.setPen(kSeparatorColour);
  painter.drawLine(0, areas.lineY, width() - 1, areas.lineY);
}

void CDlgHomeDeviceManage::RewriteAccountText() {
  // Reads the signed-in name from the process state each time, so after sign-out it shows whatever
  // that state now holds.
  accountLabel_->setText(Pair(TextId::kAccount, state_.loginUserName.Get()));
}

void CDlgHomeDeviceManage::RefillTree(bool reopen) {
  // Before any pane opens them: local cameras whose passwords the secret store keeps.
  RestoreLocalCameraPasswords(services_.secrets, cameras_);
  tree_->ClearItems();
  // A refill forgets the cameras still marked as leaving.
  leaving_.clear();
  struct Listed {
    CMyCamera* camera;
    std::string name;
    bool share;
  };
  std::vector<Listed> listed;
  cameras_.ForEach([&](CMyCamera& camera) {
    // Only cameras with hiddenFlag 0 are listed; ownerFlag 1 marks the entry as shared. They are
    // gathered first and put in the tree after ForEach returns.
    if (camera.hiddenFlag == 0) listed.push_back({&camera, camera.DeviceName(), camera.ownerFlag == 1});
    return true;
  });
  for (const Listed& entry : listed) {
    // With no database nothing is reopened; a pane index below 0 means the camera had no pane.
    const bool reopenHere = reopen && db_ && db_->GetVideoWndIndex(entry.camera->uid) >= 0;
    QTreeWidgetItem* item = tree_->Insert(entry.name, reopenHere, entry.share);
    if (entry.camera->IsLocal()) tree_->SetLanMark(item);
    // The pane index goes as wParam and the camera's identity as lParam.
    if (reopenHere)
      Post(WM_GRID_OPEN_IN_PANE, static_cast<uintptr_t>(db_->GetVideoWndIndex(entry.camera->uid)),
           CCameraList::IdentityOf(entry.camera));
  }
  tree_->viewport()->update();
}

void CDlgHomeDeviceManage::SignOut() {
  // The epoch ends first, so replies still due for the old account change nothing once the tree
  // below is cleared.
  EndAccountEpoch();
  tree_->SetAll(0);
  tree_->ClearItems();
  // Posts a layout message with 4, then resets the account text and selects the functions tab.
  Post(WM_GRID_LAYOUT, 4, 0);
  RewriteAccountText();
  tabBar_->SetSelectedIndex(0);
  // Posted last, after the panel has been reset.
  Post(WM_GRID_SWITCH_ACCOUNT, 0, 0);
}
