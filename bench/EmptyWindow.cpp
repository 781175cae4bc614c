// The floor of a start: a Qt Widgets program that links nothing but Qt Widgets and shows one empty
// window. It reports its CPU time and peak memory the way pelmora_window_bench's children do, and
// leaves as soon as the window is shown. With --japanese-label the window holds one line of
// Japanese text in the program's font: what any window with Japanese on it pays (the font
// configuration, a face of the font, shaping and drawing the glyphs) before a control of its own.
#include "StartFigures.h"
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget empty;
    if (argc > 1 && std::strcmp(argv[1], "--japanese-label") == 0) {
        // The families the program asks for, in its order, at its size.
        QFont font;
        font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                          QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic")});
        font.setPointSize(9);
        empty.setFont(font);
        empty.resize(551, 434);
        (new QLabel(QStringLiteral("仕様書形式・規約"), &empty))->move(8, 8);
    }
    empty.show();
    ReportStart(&empty);
}
