#include "home/LineEditWidth.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

void FitWidthTo(QLineEdit* edit, const QString& text) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
  const QMargins margins = edit->textMargins();
  // 2 × 2: the field's own fixed inner margin; 2 more: the cursor after the last letter.
  const int width = edit->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * 2 + 2;
  const QSize size =
      edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, edit->sizeHint().height()), edit);
  edit->setMinimumWidth(size.width());
}
