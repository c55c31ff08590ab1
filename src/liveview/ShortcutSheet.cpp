/*
 * Lays the given rows out as a two-column grid, the keys in bold on the left and their description
 * from the string table on the right, with one Close button below that accepts the dialog.
 */
#include "liveview/ShortcutSheet.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
QString Text(int id) { return QString::fromStdString(LoadText(id)); }
}  // namespace

ShortcutSheet::ShortcutSheet(QWidget* parent, std::vector<ShortcutRow> rows)
    : QDialog(parent), rows_(std::move(rows)) {
  setObjectName(QStringLiteral("ShortcutSheet"));
  setWindowTitle(Text(TextId::kShortcutSheetTitle));
  // The sheet deletes itself when closed, so each opening builds a new one.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(18);
  int line = 0;
  // Rows keep the order given; line is the grid row of each.
  for (const ShortcutRow& row : rows_) {
    auto* keys = new QLabel(row.keys, this);
    QFont bold = keys->font();
    bold.setBold(true);
    keys->setFont(bold);
    grid->addWidget(keys, line, 0);
    grid->addWidget(new QLabel(Text(row.textId), this), line, 1);
    ++line;
  }
  outer->addLayout(grid);
  auto* buttons = new QDialogButtonBox(this);
  // An accept-role button, so pressing it emits accepted, which runs accept.
  buttons->addButton(Text(TextId::kClose), QDialogButtonBox::AcceptRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  outer->addWidget(buttons);
}
