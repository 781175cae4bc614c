// Run by the build: draws the program's SVG pictures at the sizes its start shows them and writes
// them as C++ arrays of the table IconPixels.h declares.
//
// Usage: pelmora_draw_icon_pixels OUTPUT.cpp RESOURCE=FILE[@WIDTHxHEIGHT,...]...
// Each FILE is drawn at its own size and at every size listed after it; RESOURCE is the path the
// program knows it by (":/icons/open.svg").
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

#include "IconPixels.h"

namespace {

// `picture` drawn over the whole of a transparent image of `fitted`, as Qt's SVG icon engine draws
// it: the window test of the pictures compares the two.
QImage DrawSvgPicture(QSvgRenderer& picture, const QSize& fitted) {
    QImage image(fitted, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    picture.render(&painter);
    painter.end();
    return image;
}

struct Entry {
    QString resource;
    QString file;
    QList<QSize> sizes;
};

bool ParseEntry(const QString& argument, Entry& entry) {
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (equals <= 0) {
        return false;
    }
    entry.resource = argument.left(equals);
    QString rest = argument.mid(equals + 1);
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        for (const QString& size : rest.mid(at + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList sides = size.split(QLatin1Char('x'));
            bool wide = false;
            bool high = false;
            if (sides.size() != 2) {
                return false;
            }
            entry.sizes.append(QSize(sides[0].toInt(&wide), sides[1].toInt(&high)));
            if (!wide || !high || entry.sizes.last().isEmpty()) {
                return false;
            }
        }
        rest.truncate(at);
    }
    entry.file = rest;
    return !entry.file.isEmpty();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp RESOURCE=FILE[@WIDTHxHEIGHT,...]...\n", argv[0]);
        return 2;
    }
    QByteArray text = "// Written by pelmora_draw_icon_pixels while building: do not edit.\n"
                      "#include \"IconPixels.h\"\n\nnamespace ui::icon_pixels {\nnamespace {\n";
    QByteArray files;
    for (int i = 2; i < argc; ++i) {
        Entry entry;
        if (!ParseEntry(QString::fromLocal8Bit(argv[i]), entry)) {
            std::fprintf(stderr, "not RESOURCE=FILE[@WIDTHxHEIGHT,...]: %s\n", argv[i]);
            return 2;
        }
        QSvgRenderer picture(entry.file);
        if (!picture.isValid()) {
            std::fprintf(stderr, "not a picture: %s\n", qPrintable(entry.file));
            return 1;
        }
        const QSize own = picture.defaultSize();
        QList<QSize> fitted{own};
        for (const QSize& size : std::as_const(entry.sizes)) {
            const QSize f = ui::FittedSize(own, size);
            if (!f.isEmpty() && !fitted.contains(f)) {
                fitted.append(f);
            }
        }
        QByteArray pictures;
        for (qsizetype p = 0; p < fitted.size(); ++p) {
            const QImage image = DrawSvgPicture(picture, fitted[p]);
            const QByteArray name = "kFile" + QByteArray::number(i - 2) + "Size" + QByteArray::number(p);
            text += "alignas(16) const std::uint32_t " + name + "[] = {";
            for (int y = 0; y < image.height(); ++y) {
                const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    text += ((x + y * image.width()) % 8 == 0 ? "\n    0x" : " 0x") +
                            QByteArray::number(row[x], 16).rightJustified(8, '0') + ',';
                }
            }
            text += "\n};\n";
            pictures += "    {" + QByteArray::number(image.width()) + ", " +
                        QByteArray::number(image.height()) + ", " + name + "},\n";
        }
        const QByteArray list = "kFile" + QByteArray::number(i - 2) + "Pictures";
        text += "const Picture " + list + "[] = {\n" + pictures + "};\n";
        files += "    {\"" + entry.resource.toUtf8() + "\", " + QByteArray::number(own.width()) + ", " +
                 QByteArray::number(own.height()) + ", " + list + ", " + QByteArray::number(fitted.size()) +
                 "},\n";
    }
    text += "} // namespace\n\nconst File kFiles[] = {\n" + files +
            "};\nconst int kFileCount = static_cast<int>(sizeof kFiles / sizeof kFiles[0]);\n\n"
            "} // namespace ui::icon_pixels\n";
    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
