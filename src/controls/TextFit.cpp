/*
 * Finds controls whose text needs more pixels than the control gives it, and widens one such
 * control. Measure picks a rule by widget type and returns a Need, or nothing for unmeasured types
 * and empty texts. Walk applies that rule (or the per-entry combo rule) to each widget, adds the
 * host's windowless controls, and recurses into children that are not explicitly hidden.
 * FitWidgetText works through LayoutGeometry and PlaceWidget, so the widened rectangle is in
 * left-to-right coordinates and is mirrored like any placed widget.
 */
#include "controls/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QWidget>
#include <optional>

#include "controls/CSkinStatic.h"
#include "controls/ControlHost.h"
#include "controls/FramedControls.h"
#include "controls/Mirroring.h"

namespace {

// Pixels in one dimension: widths, except heights for wrapping labels and for wrapping statics
// whose wrapped text fits the width.
struct Need {
  QString text;
  int needed;
  int available;
};

// A button's text as drawn: "&&" shows one ampersand, a single one marks
// the mnemonic and takes no room.
QString ShownButtonText(QString text) {
  // The \x01 character holds doubled ampersands while single ones are removed, so "Save && &Exit"
  // becomes "Save & Exit".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

std::optional<Need> MeasureLabel(const QLabel* label) {
  if (label->text().isEmpty()) return std::nullopt;
  if (label->wordWrap())
    return Need{label->text(), label->heightForWidth(label->width()), label->height()};
  return Need{label->text(), label->sizeHint().width(), label->width()};
}

std::optional<Need> MeasureButton(const QAbstractButton* button) {
  if (button->text().isEmpty()) return std::nullopt;
  // The size hints of check and radio buttons include the indicator, so they are compared with the
  // whole width.
  if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))
    return Need{button->text(), button->sizeHint().width(), button->width()};
  if (qobject_cast<const QPushButton*>(button)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // For a push button, only the style's contents rectangle, inside the frame, counts as room for
    // the text.
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const int needed = QFontMetrics(button->font()).horizontalAdvance(ShownButtonText(button->text()));
    return Need{button->text(), needed, contents.width()};
  }
  return std::nullopt;
}

void MeasureCombo(const QComboBox* combo, const QString& name, std::vector<TextMisfit>& out) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, combo);
  const QFontMetrics metrics(combo->font());
  for (int i = 0; i < combo->count(); ++i) {
    const QString text = combo->itemText(i);
    const int needed = metrics.horizontalAdvance(text);
    // Each entry wider than the field less 2 pixels is its own misfit, and all of them carry the
    // combo's name.
    if (needed > field.width() - 2) out.push_back({name, text, needed, field.width() - 2});
  }
}

std::optional<Need> Measure(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return MeasureLabel(label);
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return MeasureButton(button);
  if (const auto* stat = qobject_cast<const CSkinStatic*>(widget)) {
    if (stat->Text().isEmpty()) return std::nullopt;
    const QFontMetrics metrics(stat->TextFont());
    const QRect room = stat->TextRoom();
    if (stat->WordWrap()) {
      // A very tall box lets the text wrap freely. A result still wider than the room (an
      // unbreakable word) reports the width; otherwise the height is reported.
      const QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 100000),
                                                static_cast<int>(Qt::TextWordWrap), stat->Text());
      if (needed.width() > room.width()) return Need{stat->Text(), needed.width(), room.width()};
      return Need{stat->Text(), needed.height(), room.height()};
    }
    return Need{stat->Text(), metrics.horizontalAdvance(stat->Text()), room.width()};
  }
  if (const auto* group = qobject_cast<const CGroupBoxEx*>(widget)) {
    if (group->Caption().isEmpty()) return std::nullopt;
    // The caption is measured with a blank on each side.
    const QString caption = QStringLiteral(" ") + group->Caption() + QStringLiteral(" ");
    return Need{group->Caption(), QFontMetrics(group->CaptionFont()).horizontalAdvance(caption),
                group->CaptionRoom().width()};
  }
  return std::nullopt;
}

QString ControlName(const QObject* object, const QString& text) {
  if (!object->objectName().isEmpty()) return object->objectName();
  return QStringLiteral("%1 \"%2\"").arg(QLatin1String(object->metaObject()->className()), text);
}

void WalkHosted(const QWidget* widget, std::vector<TextMisfit>& out) {
  const auto* host = dynamic_cast<const IControlHost*>(widget);
  const CControlList* list = host ? host->HostedControls() : nullptr;
  if (!list) return;
  for (const auto& control : list->Controls()) {
    // Windowless controls are measured on one line against their text rectangle and named
    // "hostName/controlId". Invisible ones, ones showing user text and ones reporting TextFits are
    // skipped.
    if (!control->IsVisible() || control->ShowsUserText() || control->TextFits()) continue;
    const QFontMetrics metrics(control->TextFont());
    out.push_back({QStringLiteral("%1/control%2").arg(widget->objectName()).arg(control->Id()),
                   control->ShownText(), metrics.horizontalAdvance(control->ShownText()),
                   control->TextRect().width()});
  }
}

void Walk(const QWidget* widget, std::vector<TextMisfit>& out) {
  WalkHosted(widget, out);
  // Combo boxes take the per-entry rule; Measure has no case for combo boxes.
  if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
    MeasureCombo(combo, ControlName(combo, combo->currentText()), out);
  } else if (const auto need = Measure(widget)) {
    if (need->needed > need->available)
      out.push_back({ControlName(widget, need->text), need->text, need->needed, need->available});
  }
  for (const QObject* child : widget->children()) {
    const auto* w = qobject_cast<const QWidget*>(child);
    // Hidden on purpose (not merely on a page that is not shown): skipped.
    if (w && !w->isHidden()) Walk(w, out);
  }
}

}  // namespace

std::vector<TextMisfit> FindTextMisfits(QWidget* window) {
  std::vector<TextMisfit> misfits;
  if (window) Walk(window, misfits);
  return misfits;
}

QString DescribeMisfits(const std::vector<TextMisfit>& misfits) {
  QString text;
  for (const TextMisfit& m : misfits)
    text += QStringLiteral("%1 \"%2\": needs %3 px, has %4 px\n").arg(m.control, m.text).arg(m.needed).arg(m.available);
  return text;
}

void FitWidgetText(QWidget* widget, const QRect& limit) {
  const auto need = Measure(widget);
  if (!need || need->needed <= need->available) return;
  QRect rect = LayoutGeometry(widget);
  // The right edge moves out by the shortfall, capped at limit.right(). Example: right 109,
  // needing 130 with 100 available, becomes 139. In right to left, PlaceWidget mirrors this into
  // growth toward the left.
  rect.setRight(qMin(limit.right(), rect.right() + need->needed - need->available));
  PlaceWidget(widget, rect);
  auto* label = qobject_cast<QLabel*>(widget);
  // The text is measured again, since the cap may still leave it short.
  const auto after = Measure(widget);
  if (!label || !after || after->needed <= after->available) return;
  // Still too wide: the label wraps and takes the height its lines need.
  label->setWordWrap(true);
  // QRect's bottom is inclusive, so limit.bottom() + 1 - top is the height left. Example: bottom
  // 199 and top 150 allow at most 50.
  rect.setHeight(qMin(limit.bottom() + 1 - rect.top(), qMax(rect.height(), label->heightForWidth(rect.width()))));
  PlaceWidget(label, rect);
}
