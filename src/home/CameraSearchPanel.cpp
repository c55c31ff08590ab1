/*
 * Builds the search half of the Add Camera dialog and runs its searches. StartSearch cancels any
 * earlier search by bumping serial_, then fills the kTyped list from a typed device service URL or
 * starts a unicast probe of a typed host, plus a multicast search when local networks are allowed.
 * Each search's callbacks, checked against the serial they captured, replace their own source's
 * list and rebuild the rows through ShowRows. SourceDone counts running_ down to FinishSearch,
 * which writes the status. Choose hands the current row's camera to onChoose_, and SetInformation
 * adds what a read camera told about itself.
 */
#include "home/CameraSearchPanel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "home/LineEditWidth.h"
#include "onvif/MulticastDiscovery.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {

QString Text(int id) { return QString::fromStdString(LoadText(id)); }
QString Qs(const std::string& s) { return QString::fromStdString(s); }

// "host" or "host:port" of a device service address, as the list shows it.
QString AddressOf(const std::string& deviceUrl) {
  const QUrl url(Qs(deviceUrl));
  QString host = url.host();
  if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
  return url.port() > 0 ? host + QLatin1Char(':') + QString::number(url.port()) : host;
}

// Only an http or https prefix, in any case, makes the typed text a device service URL; anything
// else is treated as a host or host:port for a unicast probe.
bool IsDeviceServiceUrl(const QString& typed) {
  return typed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         typed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// One camera however many sources found it: by its endpoint reference, or
// by its device service address when it has none (a typed address).
bool SameCamera(const onvif::DiscoveredCamera& a, const onvif::DiscoveredCamera& b) {
  // Endpoint references decide only when both cameras carry one, compared without case; otherwise
  // exact URL equality decides, so a typed URL and a search answer with the same URL make one row.
  if (!a.endpointReference.empty() && !b.endpointReference.empty() &&
      QString::compare(Qs(a.endpointReference), Qs(b.endpointReference), Qt::CaseInsensitive) == 0)
    return true;
  return a.deviceServiceUrl == b.deviceServiceUrl;
}

}  // namespace

QString CameraText(const std::string& text) {
  // Cut on a character boundary, never inside a surrogate pair.
  QString shown = QString::fromStdString(text.substr(0, size_t(kMaxCameraTextShown) * 4));
  if (shown.size() > kMaxCameraTextShown) {
    int cut = kMaxCameraTextShown;
    // If the 120th kept UTF-16 unit is a high surrogate, cut drops to 119 so no half pair is
    // shown.
    if (shown.at(cut - 1).isHighSurrogate()) --cut;
    shown.truncate(cut);
  }
  return shown;
}

CameraSearchPanel::CameraSearchPanel(AddedCameras added, QWidget* parent)
    : QWidget(parent), added_(std::move(added)) {
  auto* addressLabel = new QLabel(Text(TextId::kCameraSearchAddress));
  address_ = new QLineEdit;
  address_->setPlaceholderText(Text(TextId::kCameraSearchAddressHint));
  address_->setAccessibleName(Text(TextId::kCameraSearchAddress));
  FitWidthTo(address_, address_->placeholderText());
  addressLabel->setBuddy(address_);
  search_ = new QPushButton(Text(TextId::kCameraSearch));
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(addressLabel);
  searchRow->addWidget(address_, 1);
  searchRow->addWidget(search_);

  status_ = new QLabel;
  status_->setWordWrap(true);
  status_->setTextFormat(Qt::PlainText);
  status_->hide();

  results_ = new QTreeWidget;
  results_->setAccessibleName(Text(TextId::kCameraSearchResults));
  results_->setColumnCount(kColumns);
  results_->setHeaderLabels({Text(TextId::kCameraSearchModel), Text(TextId::kCameraSearchMaker),
                             Text(TextId::kCameraSearchHost), Text(TextId::kCameraSearchFirmware),
                             Text(TextId::kCameraSearchState)});
  results_->setRootIsDecorated(false);
  results_->setUniformRowHeights(true);
  results_->setSelectionMode(QAbstractItemView::SingleSelection);
  results_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  results_->header()->setStretchLastSection(true);
  // Room for a handful of cameras; more scroll.
  results_->setMinimumHeight(results_->fontMetrics().height() * 7);
  results_->hide();

  use_ = new QPushButton(Text(TextId::kCameraSearchUse));
  use_->setEnabled(false);
  use_->hide();
  auto* useRow = new QHBoxLayout;
  useRow->addStretch();
  useRow->addWidget(use_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(searchRow);
  layout->addWidget(status_);
  layout->addWidget(results_);
  layout->addLayout(useRow);

  connect(search_, &QPushButton::clicked, this, [this] { StartSearch(); });
  // Enter in the address searches and on a row chooses it; neither reaches
  // the dialog, whose default button would test the fields below.
  address_->installEventFilter(this);
  results_->installEventFilter(this);
  connect(use_, &QPushButton::clicked, this, [this] { Choose(); });
  connect(results_, &QTreeWidget::itemDoubleClicked, this, [this] { Choose(); });
  // The Use button follows the selection, so it is disabled whenever no row is selected.
  connect(results_, &QTreeWidget::itemSelectionChanged, this,
          [this] { use_->setEnabled(!results_->selectedItems().isEmpty()); });
}

bool CameraSearchPanel::eventFilter(QObject* watched, QEvent* event) {
  // Only Return and Enter key presses are handled; every other event passes through untouched.
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  // While a search runs, the search button is disabled and Enter in the address does nothing, yet
  // it is still swallowed by the return below.
  if (watched == address_ && search_->isEnabled()) StartSearch();
  if (watched == results_) Choose();
  return watched == address_ || watched == results_;
}

void CameraSearchPanel::StopSources() {
  // Deleting a search ends it without its callbacks.
  delete multicast_;
  multicast_ = nullptr;
  delete unicast_;
  unicast_ = nullptr;
}

void CameraSearchPanel::Cancel() {
  // Any callback of the earlier search compares its captured serial with this new value and
  // returns early, so late answers change nothing.
  ++serial_;
  StopSources();
  // Zeroing running_ makes Searching() false even though the stopped sources never reported.
  running_ = 0;
  search_->setEnabled(true);
}

void CameraSearchPanel::StartSearch() {
  Cancel();
  // Captured after Cancel's increment; every callback below checks it against the live serial_.
  const uint64_t serial = serial_;
  // found_ is left as it is here; ShowRows rebuilds it from these emptied lists.
  for (auto& list : sources_) list.clear();
  started_ = failed_ = 0;
  lastError_ = onvif::DiscoveryError::kNone;
  status_->show();

  const QString typed = address_->text().trimmed();
  if (IsDeviceServiceUrl(typed)) {
    const QUrl url(typed, QUrl::StrictMode);
    // A bad URL leaves only the error text; no search starts, and the search button stays enabled
    // from Cancel.
    if (!url.isValid() || url.host().isEmpty()) {
      status_->setText(Text(TextId::kCameraSearchBadAddress));
      return;
    }
    onvif::DiscoveredCamera camera;
    camera.deviceServiceUrl = typed.toStdString();
    camera.senderAddress = url.host().toStdString();
    // A typed URL becomes the sole entry of kTyped and is shown as it is, with no probe sent to
    // it.
    sources_[kTyped] = {camera};
  } else if (!typed.isEmpty()) {
    if (!onvif::ParseDiscoveryTarget(typed.toStdString())) {
      status_->setText(Text(TextId::kCameraSearchBadAddress));
      return;
    }
    // The probe object is created only after the target has parsed.
    unicast_ = new onvif::UnicastDiscovery(this);
  }
  if (localNetworks_) multicast_ = new onvif::MulticastDiscovery(this);

  // Counted before either starts: a search may end at once, inside Start.
  running_ = started_ = (unicast_ ? 1 : 0) + (multicast_ ? 1 : 0);
  // With a typed host and local search on, running_ is 2, and the button stays disabled until both
  // sources report.
  search_->setEnabled(running_ == 0);
  status_->setText(Text(TextId::kCameraSearchRunning));
  // Clears the rows of any earlier search and shows a typed URL at once.
  ShowRows();
  if (unicast_) {
    unicast_->Start(typed.toStdString(), window_, [this, serial](onvif::DiscoveryResult result) {
      if (serial != serial_) return;
      SetSourceList(kUnicast, result.cameras);
      SourceDone(result.error);
    });
  }
  if (multicast_) {
    // Multicast answers, including a camera leaving, replace the list as they arrive without
    // counting as the end of the source.
    multicast_->SetOnChange([this, serial](const std::vector<onvif::DiscoveredCamera>& cameras) {
      if (serial == serial_) SetSourceList(kMulticast, cameras);
    });
    multicast_->Start(window_, [this, serial](onvif::DiscoveryResult result) {
      if (serial != serial_) return;
      SetSourceList(kMulticast, result.cameras);
      SourceDone(result.error);
    });
  }
  // With nothing started (empty address and no local search, or only a typed URL), the search ends
  // here.
  if (started_ == 0) FinishSearch();
}

void CameraSearchPanel::SetSourceList(Source source, const std::vector<onvif::DiscoveredCamera>& cameras) {
  sources_[source] = cameras;
  ShowRows();
}

void CameraSearchPanel::SourceDone(onvif::DiscoveryError error) {
  // failed_ counts sources that ended in error; lastError_ keeps the most recent one.
  if (error != onvif::DiscoveryError::kNone) {
    ++failed_;
    lastError_ = error;
  }
  if (--running_ == 0) FinishSearch();
}

void CameraSearchPanel::FinishSearch() {
  running_ = 0;
  search_->setEnabled(true);
  if (!found_.empty()) {
    // The "%d" in the text is replaced by the number of rows.
    status_->setText(QString::fromStdString(LoadText(TextId::kCameraSearchFoundCount))
                         .replace(QLatin1String("%d"), QString::number(found_.size())));
    return;
  }
  // Said plainly; the cause only when no source could search at all.
  int text = TextId::kCameraSearchNoneFound;
  // The cause is named only if every started source failed: with 2 started and 1 failed, the text
  // is plain "none found".
  if (started_ > 0 && failed_ == started_) {
    if (lastError_ == onvif::DiscoveryError::kBadAddress) text = TextId::kCameraSearchBadAddress;
    if (lastError_ == onvif::DiscoveryError::kNameNotFound) text = TextId::kCameraSearchNameNotFound;
    if (lastError_ == onvif::DiscoveryError::kSocket) text = TextId::kCameraSearchNoNetwork;
  }
  status_->setText(Text(text));
}

void CameraSearchPanel::ShowRows() {
  // The rows anew from the sources, the chosen one kept chosen.
  std::string selected;
  if (QTreeWidgetItem* item = results_->currentItem()) {
    const size_t index = item->data(kModel, Qt::UserRole).toULongLong();
    if (index < found_.size()) selected = found_[index].camera.deviceServiceUrl;
  }
  found_.clear();
  // Sources are merged in enum order, so the typed entry wins over a unicast or multicast copy of
  // the same camera; rows stop at onvif::kMaxDiscoveredCameras.
  for (const auto& list : sources_) {
    for (const onvif::DiscoveredCamera& camera : list) {
      auto same = std::find_if(found_.begin(), found_.end(),
                               [&](const Found& f) { return SameCamera(f.camera, camera); });
      if (same != found_.end() || found_.size() >= onvif::kMaxDiscoveredCameras) continue;
      found_.push_back({camera, {}, IsAlreadyAdded(camera, added_)});
    }
  }
  results_->clear();
  QTreeWidgetItem* reselect = nullptr;
  for (size_t i = 0; i < found_.size(); ++i) {
    Found& f = found_[i];
    // Information read from the camera is kept by URL and takes precedence over the discovery
    // answer's model and maker.
    if (auto known = information_.find(f.camera.deviceServiceUrl); known != information_.end())
      f.information = known->second;
    const std::string& model = f.information.model.empty() ? f.camera.model : f.information.model;
    const std::string& maker = f.information.manufacturer.empty() ? f.camera.maker : f.information.manufacturer;
    auto* item = new QTreeWidgetItem(results_);
    item->setText(kModel, CameraText(model));
    item->setText(kMaker, CameraText(maker));
    item->setText(kAddress, AddressOf(f.camera.deviceServiceUrl));
    item->setText(kFirmware, CameraText(f.information.firmwareVersion));
    item->setText(kState, f.added ? Text(TextId::kCameraSearchAlreadyAdded) : QString());
    item->setToolTip(kAddress, Qs(f.camera.deviceServiceUrl));
    // The row's index into found_, which the reselection below and Choose both read back.
    item->setData(kModel, Qt::UserRole, qulonglong(i));
    if (f.added)
      for (int c = 0; c < kColumns; ++c) item->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
    if (f.camera.deviceServiceUrl == selected) reselect = item;
  }
  // When the earlier choice is gone, the first camera not yet added is selected; if every row is
  // already added, none is selected and Use stays disabled.
  if (!reselect && results_->topLevelItemCount() > 0) {
    // The first camera not yet added is the likely choice.
    for (int i = 0; i < results_->topLevelItemCount() && !reselect; ++i)
      if (!found_[size_t(i)].added) reselect = results_->topLevelItem(i);
  }
  if (reselect) results_->setCurrentItem(reselect);
  use_->setEnabled(reselect != nullptr);
  results_->setVisible(true);
  use_->setVisible(true);
}

void CameraSearchPanel::Choose() {
  QTreeWidgetItem* item = results_->currentItem();
  // Does nothing without a current row or a callback; the stored index is checked against found_
  // before use.
  if (!item || !onChoose_) return;
  const size_t index = item->data(kModel, Qt::UserRole).toULongLong();
  if (index < found_.size()) onChoose_(found_[index].camera);
}

void CameraSearchPanel::SetInformation(const std::string& deviceUrl, const onvif::DeviceInformation& information) {
  information_[deviceUrl] = information;
  // Rows are rebuilt only after a search has shown them; earlier information is just stored until
  // then.
  if (results_->isVisible() || !found_.empty()) ShowRows();
}
