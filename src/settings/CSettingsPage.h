#pragma once
// One page of the camera settings window.  The window's answer thread hands
// each answer and time-out to the pages that handle its type (Handles),
// whichever page shows at that moment: first CacheAnswer on the answer
// thread (the page's change of the camera's cached record, made under the
// camera's lock), then Answer or TimedOut on the user-interface thread, where
// the page's controls and timers live.
//
// The cached record holds what the camera confirmed: a page that sends a
// change says which field the answer confirms and with which value
// (ExpectField), and the answer stores that value; a late or repeated answer
// stores the same value again instead of flipping the field once more.
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class CGroupBoxEx;
class CMyCamera;

class CSettingsPage : public QWidget {
  Q_OBJECT
 public:
  CSettingsPage(QWidget* parent, CMyCamera& camera);

  // Whether answers and time-outs of this type are the page's.  Any thread.
  virtual bool Handles(uint32_t /*type*/) const { return false; }

  // UI thread.
  virtual void Fill() {}
  virtual void Answer(uint32_t /*type*/, const std::vector<uint8_t>& /*payload*/) {}
  virtual void TimedOut(uint32_t /*type*/) {}
  // Answer thread; nothing else of the page is touched there.
  virtual void CacheAnswer(uint32_t /*type*/, const std::vector<uint8_t>& /*payload*/) {}

  // Highlights one group box (index in the page's order), clearing the one before.
  void Highlight(int index);
  int HighlightedGroup() const;
  // Whether this is the page the window shows (notices are raised only then).
  void SetShownPage(bool shown) { shown_ = shown; }
  bool IsShownPage() const { return shown_; }
  // How the page drops the camera's link without waiting for it (a stop
  // waits for the camera's threads, which the user-interface thread must not).
  void SetDisconnecter(std::function<void()> disconnect) { disconnect_ = std::move(disconnect); }

 protected:
  CGroupBoxEx* AddGroup(int controlId, int captionTextId, const QRect& rect);
  // The request about to be sent makes the camera hold value at offset of
  // its record once answerType confirms it.  Any thread.
  void ExpectField(uint32_t answerType, size_t offset, uint8_t value);
  // CacheAnswer's part: stores the value that answerType confirms; false
  // when the page sent nothing of that type.  Answer thread.
  bool StoreExpectedField(uint32_t answerType);
  CMyCamera& camera_;
  std::vector<CGroupBoxEx*> groups_;  // children: Qt parent ownership
  std::function<void()> disconnect_;

 private:
  bool shown_ = false;
  struct Field {
    size_t offset;
    uint8_t value;
  };
  std::mutex expectedMutex_;  // guards expected_
  std::map<uint32_t, Field> expected_;  // by answer type: the last value sent
};
