#pragma once
// Whether the texts of a window are shown whole.  A text fits when, at the
// control's own font, it runs within the part of the control meant for it:
// on one line, or wrapped when the control wraps.  The walk measures every
// text-bearing control of the kit and of Qt (labels, check boxes, radio and
// push buttons, group captions, combo box entries, windowless controls);
// text a user typed is not measured.
//
// Threads: user-interface thread only.
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

struct TextMisfit {
  QString control;  // object name, else class and text
  QString text;
  int needed = 0;     // pixels the text needs (width, or height when wrapped)
  int available = 0;  // pixels the control gives it
};

// Every control of window (and of its child widgets, shown or not, except
// those hidden on purpose) whose text does not fit.
std::vector<TextMisfit> FindTextMisfits(QWidget* window);
// One line per misfit: control, text, needed and available widths.
QString DescribeMisfits(const std::vector<TextMisfit>& misfits);

// Widens a Qt control placed by PlaceWidget toward its trailing edge, up to
// limit (left-to-right coordinates), until its text fits; a label that is
// still too wide then wraps and grows downward within the limit.
void FitWidgetText(QWidget* widget, const QRect& limit);
