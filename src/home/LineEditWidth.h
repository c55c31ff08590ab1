#pragma once
// Line edits sized for what they must show whole.  User-interface thread.
#include <QString>

class QLineEdit;

// Makes `edit` at least wide enough for `text` without scrolling, in the
// field's own font and style (frame and margins included).
void FitWidthTo(QLineEdit* edit, const QString& text);
