/*
 * Provides the white background of every page, the group boxes in the order that Highlight
 * indexes, and a table of expected field values per answer type. The table has its own mutex
 * because ExpectField may be called on any thread while StoreExpectedField runs on the answer
 * thread.
 */
#include "settings/CSettingsPage.h"

#include "camera/CMyCamera.h"
#include "controls/Mirroring.h"
#include "controls/FramedControls.h"
#include "strings/StringTable.h"

CSettingsPage::CSettingsPage(QWidget* parent, CMyCamera& camera) : QWidget(parent), camera_(camera) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

CGroupBoxEx* CSettingsPage::AddGroup(int controlId, int captionTextId, const QRect& rect) {
  auto* group = new CGroupBoxEx(QString::fromStdString(LoadText(captionTextId)), this);
  group->setObjectName(QStringLiteral("group%1").arg(controlId));
  PlaceWidget(group, rect);
  // Lowered so that controls placed inside its rectangle, before or after it, stay above it.
  group->lower();
  groups_.push_back(group);
  return group;
}

void CSettingsPage::Highlight(int index) {
  // An index of -1, or any index past the end, clears every group.
  for (size_t i = 0; i < groups_.size(); ++i) groups_[i]->SetHighlighted(int(i) == index);
  update();
}

int CSettingsPage::HighlightedGroup() const {
  for (size_t i = 0; i < groups_.size(); ++i)
    if (groups_[i]->IsHighlighted()) return int(i);
  return -1;
}

void CSettingsPage::ExpectField(uint32_t answerType, size_t offset, uint8_t value) {
  std::lock_guard<std::mutex> lock(expectedMutex_);
  // A later request of the same type replaces the value that its answer will store.
  expected_[answerType] = Field{offset, value};
}

bool CSettingsPage::StoreExpectedField(uint32_t answerType) {
  Field field{};
  {
    // The lock is released before UpdateSettings takes the camera's lock, so the two locks are
    // never held together.
    std::lock_guard<std::mutex> lock(expectedMutex_);
    auto it = expected_.find(answerType);
    if (it == expected_.end()) return false;
    field = it->second;
  }
  camera_.UpdateSettings([&field](CameraSettings& s) { s.setByte(field.offset, field.value); });
  return true;
}
