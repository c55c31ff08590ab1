#include "settings/CDlgDeviceSetting.h"

#include <QMetaObject>
#include <QStyle>

#include "camera/CMyCamera.h"
#include "camera/CommandChannel.h"
#include "camera/VideoLibraryApi.h"
#include "controls/Mirroring.h"
#include "controls/HudService.h"
#include "controls/UiMetrics.h"
#include "settings/CDlgAlarmSetting.h"
#include "settings/CDlgBasicSetting.h"
#include "settings/CDlgNetSetting.h"
#include "settings/CDlgStorageSetting.h"
#include "settings/CSettingsPage.h"
#include "settings/CTreeCtrlSetting.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
constexpr int kTreeTag = Qt::UserRole;

QString Text(int id) { return QString::fromStdString(LoadText(id)); }

// Each entry's tag: entry number, group index and text id in one integer.
int Tag(const SettingsTreeEntry& e) { return (e.entryNumber << 24) | ((e.groupIndex + 1) << 16) | e.textId; }
int EntryOfTag(int tag) { return tag >> 24; }
int GroupOfTag(int tag) { return ((tag >> 16) & 0xff) - 1; }
int TextOfTag(int tag) { return tag & 0xffff; }
// The answer thread's own message: drop the camera's link.  No answer type
// is this large.
constexpr unsigned int kDisconnectMessage = 0x7fff0001;
}  // namespace

CDlgDeviceSetting::CDlgDeviceSetting(QWidget* parent, CMyCamera& camera, SettingsWindowEnv env)
    : QDialog(parent), camera_(camera), env_(std::move(env)), answers_(std::make_shared<CMessageThread>()) {
  setObjectName(QStringLiteral("CameraSettingsWindow"));
  previousHudOwner_ = SetHudOwner(this);
  setWindowTitle(Text(TextId::kCameraSettings));
  const QRect all(0, 0, kWidth, kHeight);
  setFixedSize(all.size());

  tree_ = new CTreeCtrlSetting(this);
  tree_->setAccessibleName(Text(TextId::kCameraSettings));
  const QRect treeRect(0, 0, kTreeWidth, kHeight);
  // Right-to-left languages put the tree on the right (the kit's rule).
  PlaceWidget(tree_, treeRect);
  BuildTree(camera.kind);

  const QRect area(treeRect.right() + 1, 0, all.width() - treeRect.width(), all.height());
  basic_ = new CDlgBasicSetting(this, camera, env_);
  pages_ = {basic_, new CDlgNetSetting(this, camera), new CDlgAlarmSetting(this, camera),
            new CDlgStorageSetting(this, camera)};
  const char* names[] = {"BasicPage", "NetworkPage", "AlarmPage", "StoragePage"};
  for (size_t i = 0; i < pages_.size(); ++i) {
    pages_[i]->setObjectName(QLatin1String(names[i]));
    PlaceWidget(pages_[i], area);
    pages_[i]->Fill();
  }
  ShowPage(SettingsPage::Basic);
  connect(tree_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { OnSelectionChanged(current); });

  for (CSettingsPage* page : {pages_[size_t(SettingsPage::Basic)], pages_[size_t(SettingsPage::Network)]})
    page->SetDisconnecter([poster = AnswerPoster()] { poster(ThreadMessage{kDisconnectMessage, 0, 0, {}}); });
  answers_->Start([this](const ThreadMessage& m) { return HandleMessage(m); });
  // From now on the command channel hands this camera's answers to this window.
  if (env_.services.commands) env_.services.commands->SetAnswerPoster(camera_, AnswerPoster());
}

CDlgDeviceSetting::~CDlgDeviceSetting() {
  SetHudOwner(previousHudOwner_);
  if (env_.services.commands) env_.services.commands->ClearAnswerPoster(camera_);
  // Before the pages go: the thread hands messages to them.
  answers_->Post(ThreadMessage{0, 0, 0, {}});
  answers_->Join();
}

std::function<bool(ThreadMessage)> CDlgDeviceSetting::AnswerPoster() const {
  std::weak_ptr<CMessageThread> thread = answers_;
  return [thread](ThreadMessage m) {
    auto t = thread.lock();
    return t && t->Post(std::move(m));
  };
}

void CDlgDeviceSetting::BuildTree(int cameraKind) {
  QTreeWidgetItem* root = nullptr;
  for (const SettingsTreeEntry& e : SettingsTreeEntries(cameraKind)) {
    QTreeWidgetItem* item = tree_->Insert(Text(e.textId), e.root ? nullptr : root, Tag(e));
    if (e.root) root = item;
  }
  tree_->expandAll();
}

QTreeWidgetItem* CDlgDeviceSetting::ItemOf(int textId, bool root) const {
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree_->topLevelItem(i);
    if (root) {
      if (TextOfTag(top->data(0, kTreeTag).toInt()) == textId) return top;
      continue;
    }
    for (int c = 0; c < top->childCount(); ++c)
      if (TextOfTag(top->child(c)->data(0, kTreeTag).toInt()) == textId) return top->child(c);
  }
  return nullptr;
}

void CDlgDeviceSetting::OnSelectionChanged(QTreeWidgetItem* current) {
  if (!current) return;
  const int tag = current->data(0, kTreeTag).toInt();
  const int entry = EntryOfTag(tag);
  const int group = GroupOfTag(tag);
  if (group >= 0) Page(PageOfEntry(entry))->Highlight(group);
  if (SelectionKeepsPage(lastEntry_, entry)) return;
  lastEntry_ = entry;
  ShowPage(PageOfEntry(entry));
  if (PageOfEntry(entry) == SettingsPage::Network) {
    const auto settings = camera_.Settings();
    // A camera held on its mobile-data link has no access points to list.
    if (settings && settings->forceMobileData() == 0) camera_.SendListWifiApReq();
  }
}

void CDlgDeviceSetting::ShowPage(SettingsPage page) {
  for (size_t i = 0; i < pages_.size(); ++i) {
    const bool shown = i == size_t(page);
    pages_[i]->SetShownPage(shown);
    pages_[i]->setVisible(shown);
  }
  shown_ = int(page);
}

bool CDlgDeviceSetting::HandleMessage(const ThreadMessage& m) {
  if (m.message == 0) return false;
  if (m.message == kDisconnectMessage) {
    if (VELMOR_HANDLE h = camera_.cameraHandle.load()) CameraApi().cameraStopAndDisconnect(h);
    // The library reports nothing for a stop it was asked for; the
    // reconnection poll brings back only a camera it knows is down.
    camera_.connected = 0;
    return true;
  }
  const bool timedOut = m.wParam == 1;
  if (!timedOut && m.data.empty()) return true;
  const uint32_t type = m.message;
  // By type, to the pages it belongs to, whichever page shows: an answer
  // after the user switched pages still changes the record it answers.
  for (CSettingsPage* page : pages_) {
    if (!page->Handles(type)) continue;
    if (!timedOut) page->CacheAnswer(type, m.data);
    QMetaObject::invokeMethod(page, [page, type, timedOut, payload = m.data] {
      if (timedOut)
        page->TimedOut(type);
      else
        page->Answer(type, payload);
    }, Qt::QueuedConnection);
  }
  return true;
}
