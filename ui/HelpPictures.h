// Pictures on the help pages: the sample design sheet, painted as vectors so it stays crisp at
// any scale, and pictures of this program's own controls, rendered from the real widgets.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

// The help window's font: "ＭＳ Ｐゴシック" at 12 pixels where it exists, otherwise a proportional
// Japanese font with metrics close to it.
QFont HelpWindowFont(bool bold = false);

class THelpSheetPicture : public QWidget {
    Q_OBJECT
  public:
    enum class Look {
        Plain,         // the sheet as the user finds it
        RangeSelected, // columns B to H of the sample rows selected, ready to copy
    };

    THelpSheetPicture(Look look, QWidget* parent);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Look FLook;
};

namespace HelpPictures {

// The sample rows as they arrive on the clipboard when columns B to H are copied: tab-separated,
// with the empty columns C, D and G kept as empty cells.
QString sampleClipboardText();

// The main window's tab row with the input page in front and the sample rows pasted.
QPixmap renderInputPage();

// The main window's column-order editor set for the sample sheet, "説明" selected among the candidates.
QPixmap renderColumnOrderEditor();

} // namespace HelpPictures
