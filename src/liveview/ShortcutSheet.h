#pragma once
// The F1 sheet: a small window that lists the grid's keyboard shortcuts, one
// row per binding (the keys, then what they do), in the language in use.
// It shows whatever rows it is given, so it cannot disagree with the keys
// themselves (GridKeys hands it its own table).
//
// Threads: user-interface thread.
#include <QDialog>
#include <QString>
#include <vector>

struct ShortcutRow {
  QString keys;  // as shown, e.g. "Ctrl+1, Ctrl+4"
  int textId;    // what the keys do
};

class ShortcutSheet : public QDialog {
  Q_OBJECT
 public:
  ShortcutSheet(QWidget* parent, std::vector<ShortcutRow> rows);
  const std::vector<ShortcutRow>& Rows() const { return rows_; }

 private:
  std::vector<ShortcutRow> rows_;
};
