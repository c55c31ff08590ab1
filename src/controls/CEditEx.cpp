/*
 * Implements a windowless text field that keeps the typed value in realText_ and the shown text in
 * text_, with one star per character for a password. A press, or Activate, opens a QLineEdit over
 * the text room in the host window through BeginEdit. Deactivate or EndEdit reads the editor back
 * through ReadEditor and schedules it for deletion. GetText reads a live editor first, so it
 * returns what is typed even in the middle of an edit. Hover picks the second frame of the
 * two-frame background.
 */
#include "controls/CEditEx.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>

#include "controls/ImageUtil.h"
#include "controls/UiMetrics.h"

CEditEx::CEditEx(IControlHost* host, int id, const QRect& bounds, const QString& text,
                 bool visible, bool disabled, bool passwordStyle)
    : CControlBase(host, id, bounds, text, visible, disabled, true),
      passwordStyle_(passwordStyle),
      editFont_(MakeUiFont(14)),
      realText_(text) {
  // From construction on, text_ never holds a password in plain form.
  if (passwordStyle_) text_ = Masked(realText_);
}

CEditEx::~CEditEx() {
  if (editor_) editor_->deleteLater();
}

QRect CEditEx::LayoutTextRect(const QRect& bounds) const {
  // Insets 6 on the left, 3 on the right and 4 at the top and bottom: bounds (0, 0, 100, 30) give
  // the text room (6, 4, 91, 22).
  return bounds.adjusted(6, 4, -3, -4);
}

void CEditEx::SetText(const QString& text) {
  // The typed value is what the caller hands in; a password is shown masked.
  realText_ = text;
  CControlBase::SetText(passwordStyle_ ? Masked(text) : text);
  // An open editor gets the unmasked text; its own echo mode hides a password.
  if (editor_) editor_->setText(text);
}

QString CEditEx::GetText() {
  ReadEditor();
  return passwordStyle_ ? realText_ : text_;
}

void CEditEx::SetPlaceholder(const QString& text) {
  placeholder_ = text;
  if (editor_) {
    editor_->setPlaceholderText(text);
    // The accessible name may come from the placeholder, so it is refreshed with it.
    editor_->setAccessibleName(AccessibleName());
  }
  RequestRepaint();
}

QString CEditEx::AccessibleName() const {
  // The shown text of a password is stars, never a name.
  if (!accessibleName_.isEmpty()) return accessibleName_;
  // An explicit name comes first; otherwise a plain field without a placeholder is named by its
  // text, and every other field by its placeholder, which can be empty.
  return placeholder_.isEmpty() && !passwordStyle_ ? text_ : placeholder_;
}

void CEditEx::ReadEditor() {
  if (!editor_) return;
  realText_ = editor_->text();
  // A password never sits unmasked in the shown text.
  text_ = passwordStyle_ ? Masked(realText_) : realText_;
}

bool CEditEx::Deactivate() {
  // Only a change of hover is reported as needing a repaint; the editor is closed either way.
  const bool changed = hover_;
  hover_ = false;
  EndEdit();
  if (changed) RequestRepaint();
  return changed;
}

bool CEditEx::MouseMove(int, int x, int y) {
  if (disabled_) return false;
  const bool inside = Contains(x, y);
  const bool changed = hover_ != inside;
  hover_ = inside;
  return changed;
}

bool CEditEx::ButtonDown(int, int x, int y) {
  if (disabled_ || !Contains(x, y)) return false;
  BeginEdit();
  // Returns false after notifying, so the press itself asks for no repaint.
  Notify(2, 1);
  return false;
}

bool CEditEx::ButtonUp(int, int x, int y) {
  if (disabled_) return false;
  const bool inside = Contains(x, y);
  const bool changed = hover_ != inside;
  hover_ = inside;
  if (inside) Notify(2, 2);
  return changed;
}

void CEditEx::BeginEdit() {
  // Opens at most one editor, and only when there is a host window to parent it to.
  if (editor_ || !host_ || !host_->HostWindow()) return;
  auto* editor = new QLineEdit(host_->HostWindow());  // owned by the host window
  editor->setObjectName(QStringLiteral("edit%1").arg(kEditorId));
  editor->setFrame(false);
  editor->setFont(editFont_);
  editor->setGeometry(ToVisual(LayoutTextRect(bounds_).adjusted(-1, 2, 0, 0)));
  editor->setAttribute(Qt::WA_MacShowFocusRect, false);
  editor->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: rgb(0,28,48); "
                                       "lineedit-password-character: 42; }"));
  if (passwordStyle_) editor->setEchoMode(QLineEdit::Password);
  editor->setPlaceholderText(placeholder_);
  editor->setAccessibleName(AccessibleName());
  editor->setText(passwordStyle_ ? realText_ : text_);
  // Selecting everything before taking the focus makes the first keystroke replace the whole
  // value.
  editor->selectAll();
  editor->show();
  editor->setFocus(Qt::OtherFocusReason);
  editor_ = editor;
}

void CEditEx::EndEdit() {
  if (!editor_) return;
  ReadEditor();
  QLineEdit* editor = editor_.data();
  // The pointer is cleared before hiding, so IsEditing is already false and a nested EndEdit
  // returns at once.
  editor_.clear();
  editor->hide();
  // The editor is deleted once control returns to the event loop, not in the middle of this call.
  editor->deleteLater();
}

void CEditEx::Draw(QPainter& painter) {
  if (image_.IsLoaded()) {
    // Frame 1 while hovered and frame 0 otherwise, each FrameWidth pixels wide in the source.
    const int frame = hover_ ? 1 : 0;
    DrawNinePart(painter, image_.Image(), frame * image_.FrameWidth(), image_.FrameWidth(),
                 image_.ImageHeight(), GetBounds());
  }
  // Draws the grey placeholder only when there is no text, there is a placeholder, and no editor
  // is open.
  if (!text_.isEmpty() || placeholder_.isEmpty() || editor_) {
    DrawText(painter, TextRect(), text_, editFont_, Qt::AlignLeft);
    return;
  }
  painter.save();
  painter.setFont(editFont_);
  painter.setPen(PlaceholderTextColor());
  painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(editFont_).elidedText(placeholder_, Qt::ElideRight, TextRect().width()));
  painter.restore();
}
