/*
 * Implements what the analysis tabs share. act() runs a workspace handler and then emits
 * modelChanged, unless a refresh is writing the widgets. TextGridView copies a TTextGrid into a
 * read-only table and keeps a pointer to that grid, so that its pop-up menu can hand the grid to
 * the workspace's copy functions. showStringGrid fills a plain two-column table, and enterEdit
 * builds a line edit that passes its text to a callback when Enter is pressed.
 */
#include "tabcommon.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>

#include "qtext.h"

namespace quorvik {

void AnalysisTab::act(const std::function<void()>& handler) {
  // Widget signals fired while refresh() sets values arrive here. Returning early stops them from
  // running handlers and from emitting modelChanged, which would start another refresh.
  if (refreshing_) return;
  handler();
  emit modelChanged();
}

TextGridView::TextGridView(const char* objectName, QWidget* parent) : QTableWidget(parent) {
  setObjectName(QString::fromLatin1(objectName));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    QAction* table = menu.addAction(qsel("Kopiera tabell", "Copy table", "Kopier tabell", "", "Kopioi taulukko"));
    QAction* marked =
        menu.addAction(qsel("Kopiera markering", "Copy selection", "Kopier markering", "", "Kopioi valinta"));
    // exec() blocks until the menu closes and returns null when it is dismissed. Neither
    // comparison then matches, so nothing is copied.
    QAction* chosen = menu.exec(viewport()->mapToGlobal(at));
    if (chosen == table) QApplication::clipboard()->setText(copyTable());
    if (chosen == marked) QApplication::clipboard()->setText(copySelection());
  });
}

void TextGridView::show(const TTextGrid* grid) {
  grid_ = grid;
  // A null grid gives a 0×0 view, and grid_ is still set to null, so the copy commands pass null
  // on.
  const int rows = grid ? static_cast<int>(grid->rowCount()) : 0;
  const int cols = grid ? static_cast<int>(grid->colCount()) : 0;
  setRowCount(rows);
  setColumnCount(cols);
  const QBrush fixed(QColor(236, 236, 236));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // Existing items are reused; only cells without an item get a new one.
      // setRowCount/setColumnCount have already dropped any cells outside the new size.
      auto* cell = item(r, c);
      if (!cell) {
        cell = new QTableWidgetItem;
        setItem(r, c, cell);
      }
      cell->setText(qstr(grid->at(static_cast<std::size_t>(r), static_cast<std::size_t>(c))));
      // Row 0 and column 0 are the header cells. Every column after the first is right-aligned,
      // header row included.
      if (r == 0 || c == 0) cell->setBackground(fixed);
      if (c > 0) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
  for (int c = 0; c < cols; ++c) {
    // A positive width in colWidths wins. A zero or negative width, or a column past the vector's
    // end, is sized to its contents. For example, colWidths {120, 0} on a 3-column grid sets
    // column 0 to 120 px and fits columns 1 and 2.
    const bool given = grid && static_cast<std::size_t>(c) < grid->colWidths.size() && grid->colWidths[c] > 0;
    if (given)
      setColumnWidth(c, grid->colWidths[static_cast<std::size_t>(c)]);
    else
      resizeColumnToContents(c);
  }
}

QString TextGridView::copyTable() const { return qstr(TChildForm::miKopieraTabellClick(grid_)); }

QString TextGridView::copySelection() const {
  const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
  // Only the first selected range is copied. The ContiguousSelection mode set in the constructor
  // makes one range the usual case.
  if (ranges.isEmpty()) return {};
  const QTableWidgetSelectionRange& r = ranges.front();
  return qstr(TChildForm::MiKopieraMarkeringClick(grid_, static_cast<std::size_t>(r.leftColumn()),
                                                  static_cast<std::size_t>(r.topRow()),
                                                  static_cast<std::size_t>(r.rightColumn()),
                                                  static_cast<std::size_t>(r.bottomRow())));
}

void showStringGrid(QTableWidget* table, const TStringGrid& grid) {
  table->setColumnCount(2);
  table->setRowCount(static_cast<int>(grid.rows.size()));
  // Each row fills exactly two cells, so every grid.rows[r] needs at least two entries.
  for (std::size_t r = 0; r < grid.rows.size(); ++r)
    for (int c = 0; c < 2; ++c) {
      auto* cell = table->item(static_cast<int>(r), c);
      if (!cell) {
        cell = new QTableWidgetItem;
        table->setItem(static_cast<int>(r), c, cell);
      }
      cell->setText(qstr(grid.rows[r][static_cast<std::size_t>(c)]));
    }
}

QLineEdit* enterEdit(const char* objectName, QWidget* parent, std::function<void(const std::string&)> onEnter) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(objectName));
  // The lambda captures the edit itself, and the connection's context is the edit, so the
  // connection ends when the edit is destroyed.
  QObject::connect(e, &QLineEdit::returnPressed, e, [e, onEnter] { onEnter(e->text().toStdString()); });
  return e;
}

}  // namespace quorvik
