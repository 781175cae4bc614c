// The type table: three columns, a header row that belongs to the table's data (the settings file
// stores it with its column) and 20 editable rows. Row 0 is the header, as the settings number it.
#pragma once

#include <QPointer>
#include <QTableWidget>

#include "GenerationSettings.h"

class QLineEdit;

class TStringGrid : public QTableWidget {
    Q_OBJECT
  public:
    // The settings' type table, row for row.
    static constexpr int kColCount = pelmora::kTypeTableColumns;
    static constexpr int kRowCount = pelmora::kTypeTableRows; // header row included

    explicit TStringGrid(QWidget* parent = nullptr);

    // Cell text by settings numbering: row 0 is the header.
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);

    // The text of the cell whose editor is open goes into the table, the editor staying open, so
    // that whoever reads the cells next sees what the user sees.
    void commitOpenEditor();
    // The cell editor, while one is open.
    QLineEdit* openEditor() const { return m_editor.data(); }

  protected:
    // Tab and Shift+Tab move from cell to cell, and out of the grid past its last (first) cell;
    // Ctrl+Tab and Ctrl+Shift+Tab leave the grid from any cell, as in the platform's grids.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;

  signals:
    // The editor handed its text to the grid: on each change while editing and once more when it
    // closes, whether or not the text differs.
    void editTextSet(int col, int row);

  private:
    // Whether Tab (next) or Shift+Tab from the current cell would wrap around the grid.
    bool atEdge(bool next) const;
    // Closes the open editor, its text handed over, and moves the focus to the control after
    // (before) the grid.
    void leave(bool next);

    class Delegate;
    friend class Delegate;
    QPointer<QLineEdit> m_editor;
    bool m_readingOpenEditor = false;
};
