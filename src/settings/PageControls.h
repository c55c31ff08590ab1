#pragma once
// What every settings page does to build its controls: a text of the
// string table as a QString, and a control placed at its rectangle under an
// object name made of its kind and control id ("check1061"), by which tests
// and screenshots find it.
//
// Threads: user-interface thread only.
#include <QRect>
#include <QString>

#include "strings/StringTable.h"

#include "controls/Mirroring.h"

namespace settings_page {

inline QString Text(int textId) { return QString::fromStdString(LoadText(textId)); }

template <typename W>
W* Place(W* widget, int controlId, const QString& kind, const QRect& rect) {
  widget->setObjectName(kind + QString::number(controlId));
  PlaceWidget(widget, rect);
  return widget;
}

}  // namespace settings_page
