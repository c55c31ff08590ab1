#pragma once
// The search half of the Add Camera dialog: "Search" looks for ONVIF
// cameras on the local networks (a multicast search of 3 s) and, when an
// address is typed, at that address too (a unicast probe to a host or
// host:port, or the typed device service URL taken as it is).  The list
// shows model, maker, address and firmware (known once a camera was read
// with its credentials), marks the cameras already added, and says plainly
// when nothing was found.  "Use this camera" hands the chosen one to the
// dialog.
//
// Threads: user-interface thread; the searches are asynchronous on its
// event loop and never block it.  A search's answers carry its serial: an
// answer of an earlier search, or one after Cancel, changes nothing.
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "home/AddedCameras.h"
#include "onvif/DeviceReplies.h"
#include "onvif/DiscoveredCameras.h"
#include "onvif/UnicastDiscovery.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
namespace onvif {
class MulticastDiscovery;
}

// A camera's own words (model, maker, name, firmware) are shown up to this
// many characters: an answer may carry up to a mebibyte in one of them.
inline constexpr int kMaxCameraTextShown = 120;
QString CameraText(const std::string& text);

class CameraSearchPanel : public QWidget {
  Q_OBJECT
 public:
  enum Column { kModel, kMaker, kAddress, kFirmware, kState, kColumns };

  CameraSearchPanel(AddedCameras added, QWidget* parent = nullptr);

  // Called with the camera the user chose ("Use this camera", or a double click).
  void SetOnChoose(std::function<void(const onvif::DiscoveredCamera&)> onChoose) { onChoose_ = std::move(onChoose); }
  // Without it only the typed address is searched: the tests' network is
  // loopback, where nothing may be multicast.
  void SetLocalNetworkSearch(bool on) { localNetworks_ = on; }
  void SetSearchWindow(std::chrono::milliseconds window) { window_ = window; }

  // What the camera told about itself once read: fills in its row.
  void SetInformation(const std::string& deviceUrl, const onvif::DeviceInformation& information);
  // Ends a running search; its answers are dropped.
  void Cancel();

  // Parts the tests press and read.
  QLineEdit* AddressEdit() const { return address_; }
  QPushButton* SearchButton() const { return search_; }
  QPushButton* UseButton() const { return use_; }
  QTreeWidget* Results() const { return results_; }
  QLabel* Status() const { return status_; }
  bool Searching() const { return running_ > 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Found {
    onvif::DiscoveredCamera camera;
    onvif::DeviceInformation information;  // empty until the camera was read
    bool added = false;
  };
  // Where a search's cameras come from; each keeps its own list, so a
  // camera that says Bye leaves the multicast list and the rows.
  enum Source { kTyped, kUnicast, kMulticast, kSources };
  void StartSearch();
  void SetSourceList(Source source, const std::vector<onvif::DiscoveredCamera>& cameras);
  void SourceDone(onvif::DiscoveryError error);
  void FinishSearch();
  void ShowRows();
  void Choose();
  void StopSources();

  AddedCameras added_;
  QLineEdit* address_ = nullptr;
  QPushButton* search_ = nullptr;
  QPushButton* use_ = nullptr;
  QTreeWidget* results_ = nullptr;
  QLabel* status_ = nullptr;
  // RAVIK_LOCAL_NETWORK_SEARCH=0 keeps every search to typed addresses: the
  // demo's machine sends nothing beyond loopback.
  bool localNetworks_ = qEnvironmentVariable("RAVIK_LOCAL_NETWORK_SEARCH") != QLatin1String("0");
  std::chrono::milliseconds window_{3000};
  std::vector<onvif::DiscoveredCamera> sources_[kSources];
  std::vector<Found> found_;  // the rows: the sources' cameras, each once
  // What the cameras said when read, by device service address: kept across searches.
  std::map<std::string, onvif::DeviceInformation> information_;
  onvif::MulticastDiscovery* multicast_ = nullptr;
  onvif::UnicastDiscovery* unicast_ = nullptr;
  uint64_t serial_ = 0;
  int running_ = 0;  // sources of the current search still open
  int failed_ = 0;   // sources of the current search that ended with an error
  int started_ = 0;  // sources the current search started
  onvif::DiscoveryError lastError_ = onvif::DiscoveryError::kNone;
  std::function<void(const onvif::DiscoveredCamera&)> onChoose_;
};
