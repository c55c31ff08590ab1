#pragma once
// One page of the camera settings window.  The window's answer thread hands
// each answer and time-out to the page showing at that moment: first
// CacheAnswer on the answer thread (the page's change of the camera's cached
// record, made under the camera's lock), then Answer or TimedOut on the
// user-interface thread, where the page's controls and timers live.  A page
// ignores the types it does not know.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class CGroupBoxEx;
class CMyCamera;

class CSettingsPage : public QWidget {
  Q_OBJECT
 public:
  CSettingsPage(QWidget* parent, CMyCamera& camera);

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
  CMyCamera& camera_;
  std::vector<CGroupBoxEx*> groups_;  // children: Qt parent ownership
  std::function<void()> disconnect_;

 private:
  bool shown_ = false;
};
