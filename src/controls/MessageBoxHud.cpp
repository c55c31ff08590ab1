/*
 * Builds the borderless notice dialog, parented to the owner's top-level window. Its parts are
 * placed at fixed positions in a 459 × 48 window, then Arrange hides or moves them and adds an
 * icon or an animation according to the style. The window is centred over the owner and closes
 * when its single-shot timer fires or its OK button is pressed. It deletes itself on close, and
 * closeEvent stops the timer and the animation first.
 */
#include "controls/MessageBoxHud.h"

#include <QCloseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include "controls/CPictureEx.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "controls/Mirroring.h"
#include "controls/UiMetrics.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
// Side of the square loading animation centred in the icon's slot.
constexpr int kAnimationSize = 25;
}  // namespace

CMessageBoxHud::CMessageBoxHud(QWidget* owner, const QString& title, const QString& text,
                               int durationMs, HudStyle style)
    : QDialog(owner ? owner->window() : nullptr, Qt::Tool | Qt::FramelessWindowHint),
      owner_(owner),
      style_(style),
      durationMs_(durationMs),
      okButton_(new QPushButton(this)),
      text_(new CSkinStatic(this, kTextId)),
      icon_(new CSkinButton(this, kIconId)),
      progress_(new QProgressBar(this)) {
  // The dialog is deleted once closed, so holders must keep it in a QPointer, as the HUD service
  // does.
  setAttribute(Qt::WA_DeleteOnClose);
  // A notice must not take the keyboard from the window the user works in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setModal(false);
  setFont(MakeUiFont(16));
  resize(459, 48);
  PlaceWidget(okButton_, QRect(400, 8, 54, 35));
  PlaceWidget(text_, QRect(205, 0, 172, 48));
  PlaceWidget(icon_, QRect(0, 0, 49, 48));
  PlaceWidget(progress_, QRect(0, 0, 457, 16));

  setWindowTitle(title);
  text_->SetLabel(text, 0, Qt::black);
  text_->SetAlignment(Qt::AlignHCenter);
  // A long message (or a long translation) wraps rather than being cut.
  text_->SetWordWrap(true);
  progress_->hide();
  // Disabled, the icon gets no mouse input and acts as a picture only.
  icon_->setEnabled(false);
  okButton_->setText(QString::fromStdString(LoadText(TextId::kOk)));
  connect(okButton_, &QPushButton::clicked, this, &QDialog::close);

  closeTimer_.setSingleShot(true);
  connect(&closeTimer_, &QTimer::timeout, this, &QDialog::close);
  // A duration of zero or less starts no timer; the notice stays until OK is pressed or it is
  // closed from outside.
  if (durationMs_ > 0) closeTimer_.start(durationMs_);

  // Arrange reads the sizes of the parts placed above, so it must come after them; centring needs
  // the final window size.
  Arrange();
  CentreOverOwner();
}

CMessageBoxHud::~CMessageBoxHud() = default;

QString CMessageBoxHud::Text() const { return text_->Text(); }

void CMessageBoxHud::CentreOverOwner() {
  if (!owner_) return;
  const QPoint centre = owner_->mapToGlobal(owner_->rect().center());
  QPoint topLeft = centre - QPoint(width() / 2, height() / 2);
  // A top-level window is placed in global coordinates, a child in its parent's.
  if (parentWidget() && !isWindow()) topLeft = parentWidget()->mapFromGlobal(topLeft);
  move(topLeft);
}

void CMessageBoxHud::Arrange() {
  const int W = width(), H = height();
  const int iw = icon_->width(), ih = icon_->height();
  const int th = text_->height();
  const int ow = okButton_->width();
  switch (style_) {
    case HudText:
      icon_->hide();
      okButton_->hide();
      PlaceWidget(text_, QRect(0, 0, W, H));
      break;
    case HudBusy:
      icon_->hide();
      okButton_->hide();
      PlaceWidget(text_, QRect(iw, 0, W - iw, H));
      // Centred in the 49 × 48 icon slot: x = (49 - 25) / 2 = 12, y = (48 - 25) / 2 = 11.
      animation_ = new CPictureEx(this, kAnimationId,
                                  QRect((iw - kAnimationSize) / 2, (ih - kAnimationSize) / 2,
                                        kAnimationSize, kAnimationSize));
      if (animation_->Load(ResourcePath(QStringLiteral("gif_laoding_black_1_25.gif")))) {
        animation_->Draw();
      }
      break;
    case HudSuccess:
    case HudError: {
      const QString icon = style_ == HudSuccess ? QStringLiteral("icon_msghint_success.png")
                                                : QStringLiteral("icon_msghint_error.png");
      icon_->SetImages(ResourcePath(icon), ResourcePath(icon), false);
      // The text sits between the icon and the still visible OK button: 459 - 54 - 49 = 356 pixels
      // wide, starting at x 49.
      PlaceWidget(text_, QRect(iw, 0, W - ow - iw, th));
      break;
    }
  }
}

void CMessageBoxHud::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QColor skin = SkinQColor();
  // A three-pixel border in the skin colour is painted over the window fill.
  const int f = kFrameWidth, W = width(), H = height();
  painter.fillRect(QRect(0, 0, W, f), skin);
  painter.fillRect(QRect(0, H - f, W, f), skin);
  painter.fillRect(QRect(0, 0, f, H), skin);
  painter.fillRect(QRect(W - f, 0, f, H), skin);
}

void CMessageBoxHud::closeEvent(QCloseEvent* event) {
  closeTimer_.stop();
  if (animation_) {
    animation_->Stop();
    // The pointer is cleared after scheduling deletion, so a second close does not stop it again.
    animation_->deleteLater();
    animation_ = nullptr;
  }
  QDialog::closeEvent(event);
}
