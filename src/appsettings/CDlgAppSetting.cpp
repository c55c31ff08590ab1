#include "appsettings/CDlgAppSetting.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "controls/Mirroring.h"
#include "controls/UiMetrics.h"
#include "platform/Folders.h"
#include "store/AppStore.h"
#include "store/CameraDB.h"
#include "strings/StringTable.h"
#include "state/ProcessState.h"
#include "strings/TextIds.h"
#include "util/SerialWorker.h"

namespace {
QString Text(int id) { return QString::fromStdString(LoadText(id)); }

template <typename W>
W* Place(W* widget, int id, const QString& kind, const QRect& rect) {
  widget->setObjectName(kind + QString::number(id));
  PlaceWidget(widget, rect);
  return widget;
}

// Where the first line starts, in pixels of the dialog.
constexpr int kLineLeft = 22;
constexpr int kLineTop = 15;
}  // namespace

CDlgAppSetting::CDlgAppSetting(QWidget* parent, ProcessState& state, AppSettingsEnv env)
    : QDialog(parent), state_(state), env_(std::move(env)) {
  setObjectName(QStringLiteral("AppSettingDialog"));
  setWindowTitle(Text(TextId::kSystemSettings));
  BuildControls();
  LayOutFirstLine();
  // Some languages need more room for the automatic-quality line than the
  // dialog's usual width gives; the dialog widens for it.
  QSize size(415, 219);
  size.setWidth(std::max(size.width(), autoQuality_->x() + autoQuality_->width() + kLineLeft));
  setFixedSize(size);
  Fill();
}

void CDlgAppSetting::BuildControls() {
  using namespace TextId;
  autoHide_ = Place(new QCheckBox(Text(kToolbarHideBefore), this), 1115, "check", QRect(21, 21, 79, 19));
  minutes_ = Place(new QLineEdit(this), 1124, "edit", QRect(105, 19, 21, 19));
  minutes_->setAlignment(Qt::AlignCenter);
  // The spin control: an up and a down arrow stacked, as narrow as the edit is high.
  spin_ = Place(new QWidget(this), 1122, "spin", QRect(133, 19, 13, 21));
  up_ = new QToolButton(spin_);
  up_->setObjectName(QStringLiteral("spinUp"));
  down_ = new QToolButton(spin_);
  down_->setObjectName(QStringLiteral("spinDown"));
  for (QToolButton* arrow : {up_, down_}) {
    const QString name = Text(arrow == up_ ? kMoreMinutes : kFewerMinutes);
    arrow->setToolTip(name);
    arrow->setAccessibleName(name);
    arrow->setArrowType(arrow == up_ ? Qt::UpArrow : Qt::DownArrow);
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
  }
  after_ = Place(new QLabel(Text(kToolbarHideAfter), this), 1125, "label", QRect(157, 24, 238, 16));
  allDay_ = Place(new QCheckBox(Text(kAllDayRecording), this), 1116, "check", QRect(21, 45, 375, 16));
  Place(new QLabel(Text(kSnapshotFolderLabel), this), 1119, "label", QRect(21, 76, 376, 16));
  picFolder_ = Place(new QLineEdit(this), 1105, "edit", QRect(21, 99, 282, 19));
  auto* picButton = Place(new QPushButton(Text(kChangeFolder), this), 1117, "button", QRect(331, 97, 75, 22));
  Place(new QLabel(Text(kVideoFolderLabel), this), 1120, "label", QRect(21, 133, 382, 16));
  videoFolder_ = Place(new QLineEdit(this), 1106, "edit", QRect(21, 156, 282, 19));
  auto* videoButton = Place(new QPushButton(Text(kChangeFolder), this), 1118, "button", QRect(331, 154, 75, 22));
  autoQuality_ = Place(new QCheckBox(Text(kAutomaticQuality), this), 60042, "check", QRect(21, 188, 375, 16));
  PlaceWidget(autoQuality_, QRect(LayoutGeometry(autoQuality_).topLeft(),
                                  QSize(std::max(autoQuality_->width(), autoQuality_->sizeHint().width()), autoQuality_->height())));
  minutes_->setAccessibleName(Text(kToolbarHideMinutes));
  picFolder_->setAccessibleName(Text(kSnapshotFolderLabel));
  videoFolder_->setAccessibleName(Text(kVideoFolderLabel));
  // They only show the values; the arrows and the buttons change them.
  for (QLineEdit* edit : {minutes_, picFolder_, videoFolder_}) edit->setEnabled(false);
  for (QPushButton* button : {picButton, videoButton}) {
    button->setAutoDefault(false);
    // Wide enough for the longer captions of some languages, kept inside the dialog.
    const int width = std::max(button->width(), button->sizeHint().width());
    const int right = 406;  // the dialog's width less its margin
    const QRect placed = LayoutGeometry(button);
    PlaceWidget(button, QRect(std::min(placed.x(), right - width), placed.y(), width, button->height()));
  }

  connect(autoHide_, &QCheckBox::clicked, this, &CDlgAppSetting::ToggleAutoHide);
  connect(up_, &QToolButton::clicked, this, [this] { StepMinutes(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { StepMinutes(-1); });
  connect(allDay_, &QCheckBox::clicked, this, &CDlgAppSetting::ToggleAllDayRecording);
  connect(picButton, &QPushButton::clicked, this, &CDlgAppSetting::ChangePictureFolder);
  connect(videoButton, &QPushButton::clicked, this, &CDlgAppSetting::ChangeVideoFolder);
  connect(autoQuality_, &QCheckBox::clicked, this, &CDlgAppSetting::ToggleAutoQuality);
}

// The first line reads as one sentence ("wait [5] minutes to hide"), so the
// check box is as wide as its text in the language in use and the rest
// follows it; everything is centred on the box's line.
void CDlgAppSetting::LayOutFirstLine() {
  const QSize box = autoHide_->sizeHint();
  const int t = box.width();
  const int e = minutes_->width();
  const int middle = kLineTop + box.height() / 2;
  PlaceWidget(autoHide_, QRect(kLineLeft, kLineTop, t, box.height()));
  MoveWidget(minutes_, QPoint(kLineLeft + t, middle - minutes_->height() / 2));
  MoveWidget(spin_, QPoint(kLineLeft + t + 1 + e, middle - spin_->height() / 2));
  const int half = spin_->height() / 2;
  up_->setGeometry(0, 0, spin_->width(), half);
  down_->setGeometry(0, half, spin_->width(), spin_->height() - half);
  const int afterLeft = kLineLeft + t + 1 + 2 * e;
  const QSize text = after_->sizeHint();
  PlaceWidget(after_, QRect(afterLeft, middle - text.height() / 2, text.width(), text.height()));
}

void CDlgAppSetting::Fill() {
  autoHide_->setChecked(state_.autoHideTool != 0);
  minutes_->setText(QString::number(state_.autoHideToolTime.load()));
  allDay_->setChecked(state_.autoRecordVideo != 0);
  picFolder_->setText(QString::fromStdString(state_.savePicPath.Get()));
  videoFolder_->setText(QString::fromStdString(state_.saveVideoPath.Get()));
  autoQuality_->setChecked(state_.autoQuality != 0);
}

void CDlgAppSetting::Store() {
  if (!env_.database) return;
  // The values of this moment: a later change queues its own write.
  auto write = [db = env_.database, hide = state_.autoHideTool.load(), minutes = state_.autoHideToolTime.load(),
                record = state_.autoRecordVideo.load(), pictures = state_.savePicPath.Get(),
                videos = state_.saveVideoPath.Get()] { db->SaveAppSetting(hide, minutes, record, pictures, videos); };
  if (env_.writer)
    env_.writer->Run(std::move(write));
  else
    write();
}

void CDlgAppSetting::ToggleAutoHide() {
  state_.autoHideTool = autoHide_->isChecked() ? 1 : 0;
  Store();
}

void CDlgAppSetting::StepMinutes(int delta) {
  const int minutes = std::clamp(state_.autoHideToolTime.load() + delta, kMinMinutes, kMaxMinutes);
  state_.autoHideToolTime = minutes;
  minutes_->setText(QString::number(minutes));
  Store();
}

void CDlgAppSetting::ToggleAllDayRecording() {
  // Turning it off stops what all-day recording started; turning it on
  // starts nothing here: each pane starts when it next shows a camera.
  if (state_.autoRecordVideo == 1 && env_.stopAllRecording) env_.stopAllRecording();
  state_.autoRecordVideo = allDay_->isChecked() ? 1 : 0;
  Store();
}

std::string CDlgAppSetting::ChooseFolder(const std::string& current) {
  const QString title = Text(TextId::kChooseSaveFolder);
  const QString start = QString::fromStdString(current);
  const QString chosen = env_.chooseFolder ? env_.chooseFolder(this, title, start)
                                           : QFileDialog::getExistingDirectory(this, title, start);
  if (chosen.isEmpty()) return {};
  return WithSlash(chosen.toStdString());
}

void CDlgAppSetting::ChangePictureFolder() {
  const std::string folder = ChooseFolder(state_.savePicPath.Get());
  if (folder.empty()) return;
  state_.savePicPath.Set(folder);
  picFolder_->setText(QString::fromStdString(folder));
  Store();
}

void CDlgAppSetting::ChangeVideoFolder() {
  const std::string folder = ChooseFolder(state_.saveVideoPath.Get());
  if (folder.empty()) return;
  state_.saveVideoPath.Set(folder);
  videoFolder_->setText(QString::fromStdString(folder));
  Store();
}

void CDlgAppSetting::ToggleAutoQuality() {
  // The grid reads the flag at its next look at the panes (within a second).
  const int on = autoQuality_->isChecked() ? 1 : 0;
  state_.autoQuality = on;
  if (!env_.database) return;
  auto write = [db = env_.database, on] { db->SetOption(kAutoQualityOption, on); };
  if (env_.writer)
    env_.writer->Run(std::move(write));
  else
    write();
}
