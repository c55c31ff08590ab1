/*
 * Builds the presets window and runs its commands on a CameraControl, all of them answered later.
 * Reload fills the list with shown names, keeping each preset's token under Qt::UserRole; GoTo and
 * Remove send the chosen token, Save the trimmed name, and Save and Remove reload on success. Each
 * reply first checks a QPointer to the dialog, since the window deletes itself on close; failures
 * go to the status label. OpenPtzPresetsDialog keeps one window per control.
 */
#include "liveview/PtzPresetsDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "liveview/CameraControlText.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
QString Text(int id) { return QString::fromStdString(LoadText(id)); }
// A camera keeps short names; a longer one is refused by some, cut by others.
constexpr int kMaxPresetName = 64;
}  // namespace

PtzPresetsDialog::PtzPresetsDialog(QWidget* parent, onvifcam::CameraControl& control)
    : QDialog(parent), control_(&control) {
  setObjectName(QStringLiteral("PtzPresetsDialog"));
  // Closing deletes the window, which is why every reply checks that it still exists.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Text(TextId::kCameraPresetsTitle));
  list_ = new QListWidget(this);
  name_ = new QLineEdit(this);
  // Typing stops at kMaxPresetName characters.
  name_->setMaxLength(kMaxPresetName);
  name_->setPlaceholderText(Text(TextId::kPresetNewName));
  goTo_ = new QPushButton(Text(TextId::kPresetGoTo), this);
  save_ = new QPushButton(Text(TextId::kPresetSaveHere), this);
  remove_ = new QPushButton(Text(TextId::kPresetRemove), this);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  auto* chosen = new QHBoxLayout;
  chosen->addWidget(goTo_);
  chosen->addWidget(remove_);
  layout->addLayout(chosen);
  auto* saving = new QHBoxLayout;
  saving->addWidget(name_, 1);
  saving->addWidget(save_);
  layout->addLayout(saving);
  layout->addWidget(status_);
  connect(goTo_, &QPushButton::clicked, this, [this] { GoTo(); });
  connect(save_, &QPushButton::clicked, this, [this] { Save(); });
  connect(remove_, &QPushButton::clicked, this, [this] { Remove(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { GoTo(); });
  // The list is asked for at once; the status says so until the answer.
  Reload();
}

std::function<void(const onvif::CallResult&)> PtzPresetsDialog::Guarded(
    std::function<void(const onvif::CallResult&)> then) {
  // The QPointer goes null when the dialog is deleted, so then, which may use this, is skipped.
  return [self = QPointer<PtzPresetsDialog>(this), then = std::move(then)](const onvif::CallResult& result) {
    if (self) then(result);
  };
}

void PtzPresetsDialog::ShowFailure(const onvif::CallResult& result) {
  // A success leaves the status alone; callers clear it where they want.
  if (result.ok()) return;
  status_->setText(QString::fromStdString(CameraControlFailureText(result)));
}

QString PtzPresetsDialog::ChosenToken() const {
  const QListWidgetItem* item = list_->currentItem();
  return item ? item->data(Qt::UserRole).toString() : QString();
}

void PtzPresetsDialog::Reload() {
  // control_ is a QPointer: once the control is destroyed every command does nothing.
  if (!control_) return;
  status_->setText(Text(TextId::kPresetsAsking));
  QPointer<PtzPresetsDialog> self(this);
  control_->ListPresets([self](const onvif::CallResult& result, std::vector<onvif::PtzPreset> presets) {
    if (!self) return;
    // Cleared before the result is checked, so a failed reload leaves an empty list beside the
    // failure text.
    self->list_->clear();
    if (!result.ok()) return self->ShowFailure(result);
    for (const onvif::PtzPreset& preset : presets) {
      // A camera may leave a preset unnamed: its token is what there is to show.
      const std::string& shown = preset.name.empty() ? preset.token : preset.name;
      auto* item = new QListWidgetItem(QString::fromStdString(shown), self->list_);
      item->setData(Qt::UserRole, QString::fromStdString(preset.token));
    }
    // An empty list says there are no presets; a filled one clears the asking text.
    self->status_->setText(presets.empty() ? Text(TextId::kPresetsNone) : QString());
  });
}

void PtzPresetsDialog::GoTo() {
  const QString token = ChosenToken();
  if (!control_ || token.isEmpty()) return;
  control_->GoToPreset(token.toStdString(), Guarded([this](const onvif::CallResult& result) {
                         ShowFailure(result);
                         // A success also clears an earlier failure's text.
                         if (result.ok()) status_->clear();
                       }));
}

void PtzPresetsDialog::Save() {
  // Surrounding blanks are dropped; a blank name sends nothing.
  const QString name = name_->text().trimmed();
  if (!control_ || name.isEmpty()) return;
  QPointer<PtzPresetsDialog> self(this);
  // The reply's string is unused; the list is reloaded from the camera instead.
  control_->SavePreset(name.toStdString(), [self](const onvif::CallResult& result, std::string) {
    if (!self) return;
    if (!result.ok()) return self->ShowFailure(result);
    self->name_->clear();
    self->Reload();
  });
}

void PtzPresetsDialog::Remove() {
  const QString token = ChosenToken();
  if (!control_ || token.isEmpty()) return;
  control_->RemovePreset(token.toStdString(), Guarded([this](const onvif::CallResult& result) {
                           if (!result.ok()) return ShowFailure(result);
                           // Only a successful removal reloads; a failure leaves the list as it
                           // was.
                           Reload();
                         }));
}

PtzPresetsDialog* OpenPtzPresetsDialog(QWidget* owner, onvifcam::CameraControl& control) {
  // Dialogs are parented to owner's top-level window, so this search finds one opened earlier for
  // the same control and raises it.
  for (PtzPresetsDialog* open : owner->window()->findChildren<PtzPresetsDialog*>()) {
    if (open->Control() != &control) continue;
    open->raise();
    open->activateWindow();
    return open;
  }
  auto* dialog = new PtzPresetsDialog(owner->window(), control);
  dialog->show();
  return dialog;
}
