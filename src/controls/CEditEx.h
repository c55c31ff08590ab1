#pragma once
// A windowless text field that opens a real line edit over its text while
// the user types.  A password field shows one '*' per character and hands
// the typed text out through GetText.  UI thread only.
#include <QPointer>

#include "controls/ControlBase.h"

#include <QLineEdit>

class CEditEx : public CControlBase {
 public:
  static constexpr int kEditorId = 1111;

  CEditEx(IControlHost* host, int id, const QRect& bounds, const QString& text, bool visible,
          bool disabled, bool passwordStyle);
  ~CEditEx() override;

  bool LoadImageFile(const QString& path) { return image_.Load(path); }
  void SetText(const QString& text) override;
  QString GetText() override;
  bool Deactivate() override;
  bool MouseMove(int keyFlags, int x, int y) override;
  bool ButtonDown(int keyFlags, int x, int y) override;
  bool ButtonUp(int keyFlags, int x, int y) override;
  void Draw(QPainter& painter) override;
  void Activate() override { BeginEdit(); }
  bool TakesTypedText() const override { return true; }
  // The grey hint shown while the field is empty; also the field's
  // accessible name unless one is set.
  void SetPlaceholder(const QString& text);
  QString Placeholder() const { return placeholder_; }
  QString AccessibleName() const override;

  // Opens the editor over the text with everything selected and the
  // keyboard focus; the host also calls it to move the focus between fields.
  void BeginEdit();
  void EndEdit();

  bool IsEditing() const { return !editor_.isNull(); }
  QLineEdit* Editor() const { return editor_.data(); }
  bool IsPasswordStyle() const { return passwordStyle_; }
  bool IsHover() const { return hover_; }
  // As shown; ShownText() is what the field shows (stars for a password).
  QRect TextBounds() const { return TextRect(); }
  bool ShowsUserText() const override { return true; }

 protected:
  QRect LayoutTextRect(const QRect& bounds) const override;
  const QFont& TextFontOf() const override { return editFont_; }

 private:
  void ReadEditor();
  QString Masked(const QString& text) const { return QString(text.size(), QLatin1Char('*')); }

  FramedImage image_{2};
  bool passwordStyle_;
  bool hover_ = false;
  QFont editFont_;
  QPointer<QLineEdit> editor_;  // parented to the host window while open
  QString realText_;
  QString placeholder_;
};
