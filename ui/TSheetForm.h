// The dialog that shows a design sheet file: a sheet selector and a read-only grid of the chosen
// sheet in which the user selects the rows to take; OK gives their rows text, as a copy in a
// spreadsheet program would.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>
#include <memory>

#include "Workbook.h"

class QComboBox;
class QDialogButtonBox;
class QItemSelection;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class Prompts;

// One sheet as a table: column letters and row numbers as headers, each cell the text it shows. The
// model asks the sheet for each cell it draws, so a 100,000-row sheet costs no widget per cell.
class TSheetModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TSheetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setSheet(const pelmora::sheets::Sheet* sheet);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    const pelmora::sheets::Sheet* m_sheet = nullptr;
    int m_rows = 0;
    int m_columns = 0;
};

class TSheetForm : public QDialog {
    Q_OBJECT
  public:
    TSheetForm(std::unique_ptr<pelmora::sheets::Workbook> book, const QString& path, Prompts* prompts,
               QWidget* parent = nullptr);
    ~TSheetForm() override;

    QLabel* lblFile = nullptr;
    QLabel* lblSheet = nullptr;
    QComboBox* cmbSheet = nullptr;
    QLabel* lblRange = nullptr;
    QLineEdit* edtRange = nullptr;
    QTableView* grdSheet = nullptr;
    QDialogButtonBox* pnlButtons = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Chooses a sheet by name (nothing when there is none) and selects a range in it.
    void SelectSheet(const QString& name);
    void SelectRange(const QString& range);

    QString FilePath() const { return m_path; }
    QString SheetName() const;
    QString RangeText() const;
    // The rows text of the range, set when OK was accepted. LF line ends.
    QString RowsText() const { return m_rows; }

    // The filters of the file dialog that chooses a design sheet file, and whether a dropped file
    // looks like one.
    static QStringList FileFilters();
    static bool IsSheetFile(const QString& path);

    // Opens the workbook at `path` and shows the dialog over `owner` (window-modal, without a nested
    // event loop), offering the sheet and range last taken from the same file. A file that cannot
    // be read is an error box and gives null. On OK the choice is written to the settings file at
    // `settingsPath` (when there is one) and rowsChosen is emitted.
    static TSheetForm* Show(QWidget* owner, Prompts* prompts, const QString& path,
                            const QString& settingsPath);
    // The file last taken rows from, as the settings file at `settingsPath` remembers it, or empty.
    static QString RememberedFile(const QString& settingsPath);

  signals:
    void rowsChosen(const QString& rows);

  public slots:
    void cmbSheetChange(int index);
    void edtRangeChange();
    void btnOKClick();

  private:
    void grdSheetSelectionChange();
    void Remember();
    const pelmora::sheets::Sheet* CurrentSheet() const;

    std::unique_ptr<pelmora::sheets::Workbook> m_book;
    QString m_path;
    Prompts* m_prompts;
    QString m_settingsPath;
    TSheetModel* m_model;
    QString m_rows;
    bool m_syncing = false; // the grid and the range box follow each other without echoing
};
