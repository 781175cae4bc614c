// The windows' font files are read in pieces through the program's own FT_New_Face, never mapped:
// Qt's font engine really goes through it, what FreeType reads that way is the file's bytes
// wherever the cache of blocks serves them from, a face read so draws exactly as one read from
// the whole file in memory, and no file stays open once its face is done or failed to open.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include "FontFiles.h"
#include FT_TRUETYPE_TABLES_H
#include "UiText.h"

namespace {

// The text the checks draw: Latin letters and digits, kana and kanji of the main window.
const QString kSample = QStringLiteral("setメソッド パラメタ名命名規約(&P) String 0123 仕様書形式・規約");

bool IsFontFile(const QString& path) {
    return path.endsWith(QLatin1String(".ttf")) || path.endsWith(QLatin1String(".ttc")) ||
           path.endsWith(QLatin1String(".otf"));
}

// The files this process has open, and the files it has mapped.
QStringList OpenFiles() {
    QStringList files;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        files << QFile::symLinkTarget(fds.filePath(fd));
    }
    return files;
}
QStringList MappedFiles() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList files;
    if (maps.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const qsizetype at = line.indexOf('/');
            if (at >= 0) {
                files << QString::fromLocal8Bit(line.mid(at));
            }
        }
    }
    return files;
}

// The font files Qt draws the sample from in the program's font.
QStringList FontFilesInUse() {
    QImage image(600, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(ui::ProportionalFont());
    painter.drawText(4, 30, kSample);
    painter.end();
    // Open if read, mapped if FreeType's own FT_New_Face opened them.
    QStringList fonts;
    for (const QString& file : OpenFiles() + MappedFiles()) {
        if (IsFontFile(file) && !fonts.contains(file)) {
            fonts << file;
        }
    }
    return fonts;
}

struct Library {
    FT_Library library = nullptr;
    Library() { FT_Init_FreeType(&library); }
    ~Library() { FT_Done_FreeType(library); }
};

struct Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) {
            FT_Done_Face(face);
        }
    }
};

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bitmap and advance of every character of the sample at `pixels`, rendered as Qt renders
// the windows' text (anti-aliased, light hinting).
QList<QByteArray> Rendered(FT_Face face, int pixels) {
    QList<QByteArray> glyphs;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    for (const char32_t cp : kSample.toUcs4()) {
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        QByteArray glyph = QByteArray::number(index) + ':';
        if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) == 0 &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            glyph += QByteArray::number(face->glyph->advance.x) + ',' + QByteArray::number(bitmap.width) +
                     'x' + QByteArray::number(bitmap.rows) + ':';
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                glyph += QByteArray(reinterpret_cast<const char*>(bitmap.buffer) + row * bitmap.pitch,
                                    static_cast<qsizetype>(bitmap.width));
            }
        } else {
            glyph += "failed";
        }
        glyphs << glyph;
    }
    return glyphs;
}

} // namespace

class TestFontFiles : public QObject {
    Q_OBJECT

    QStringList m_fonts;

  private slots:
    void initTestCase() {
        m_fonts = FontFilesInUse();
        if (m_fonts.isEmpty()) {
            QSKIP("no font file found for the program's font");
        }
    }

    // Qt opens its faces with the program's FT_New_Face: the files it draws from stay open, and
    // none of them is mapped (FreeType's own FT_New_Face maps the file and closes it).
    void windowFontsAreReadNotMapped() {
        for (const QString& file : MappedFiles()) {
            QVERIFY2(!IsFontFile(file), qPrintable(file + QStringLiteral(" is mapped")));
        }
    }

    // Every read FreeType makes through the stream gives the file's bytes: within one cached
    // block, the same block again, across two, a block taking an earlier one's slot and the
    // earlier one read again, large ones read straight through, at the file's end; past the end
    // is refused. One face reads them in turn, as a face's reads follow each other.
    void readsGiveTheFileBytes() {
        for (const QString& path : std::as_const(m_fonts)) {
            const QByteArray bytes = FileBytes(path);
            QVERIFY(!bytes.isEmpty());
            const qint64 end = bytes.size();
            Library freetype;
            Face face;
            QCOMPARE(
                ui::OpenFaceByReading(freetype.library, QFile::encodeName(path).constData(), 0, &face.face),
                FT_Err_Ok);
            const struct {
                qint64 at;
                qint64 length;
            } reads[] = {
                {0, 4},    {100, 50},      {90, 20},     {250, 20}, {256 * 256 + 10, 8},
                {2, 6},    {512, 256},     {255, 1},     {256, 1},  {12345, 200000},
                {100, 50}, {end - 10, 10}, {end - 1, 1}, {250, 20}, {256 * 256 + 10, 8},
                {0, 300},  {end - 5, 10},  {end, 1},
            };
            for (const auto& [at, length] : reads) {
                const QString where = QStringLiteral("%1 at %2, %3 bytes").arg(path).arg(at).arg(length);
                QByteArray read(length, '\0');
                FT_ULong size = static_cast<FT_ULong>(length);
                const FT_Error error =
                    FT_Load_Sfnt_Table(face.face, 0, at, reinterpret_cast<FT_Byte*>(read.data()), &size);
                if (at + length > end) {
                    QVERIFY2(error != FT_Err_Ok, qPrintable(where));
                } else {
                    QVERIFY2(error == FT_Err_Ok, qPrintable(where));
                    QVERIFY2(read == bytes.mid(at, length), qPrintable(where));
                }
            }
        }
    }

    // A face read in pieces draws every glyph exactly as one read from the whole file in memory,
    // in every face of a collection.
    void facesDrawAsFromTheWholeFile() {
        for (const QString& path : std::as_const(m_fonts)) {
            const QByteArray bytes = FileBytes(path);
            Library freetype;
            Face first;
            QCOMPARE(
                ui::OpenFaceByReading(freetype.library, QFile::encodeName(path).constData(), -1, &first.face),
                FT_Err_Ok);
            const FT_Long faces = first.face->num_faces;
            QVERIFY(faces >= 1);
            for (FT_Long index = 0; index < faces; ++index) {
                Face read;
                Face inMemory;
                QCOMPARE(ui::OpenFaceByReading(freetype.library, QFile::encodeName(path).constData(), index,
                                               &read.face),
                         FT_Err_Ok);
                QCOMPARE(FT_New_Memory_Face(freetype.library,
                                            reinterpret_cast<const FT_Byte*>(bytes.constData()), bytes.size(),
                                            index, &inMemory.face),
                         FT_Err_Ok);
                const QString where = QStringLiteral("%1 face %2").arg(path).arg(index);
                QCOMPARE(read.face->num_glyphs, inMemory.face->num_glyphs);
                QCOMPARE(QByteArray(read.face->family_name), QByteArray(inMemory.face->family_name));
                for (const int pixels : {12, 16}) {
                    QVERIFY2(Rendered(read.face, pixels) == Rendered(inMemory.face, pixels),
                             qPrintable(where));
                }
            }
        }
    }

    // A file that is no face opens none and gets the answer FreeType's own FT_New_Face gives; no
    // file stays open, neither then nor once an opened face is done.
    void filesAreClosed_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("no such file") << "missing";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("an empty file") << "empty";
        QTest::newRow("a text file") << "text";
        QTest::newRow("a face the font has not") << "face 999";
        QTest::newRow("a face, then done") << "face 0";
    }
    void filesAreClosed() {
        QFETCH(QString, what);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath(QStringLiteral("missing.ttf"));
        FT_Long index = 0;
        if (what == QLatin1String("folder")) {
            path = dir.path();
        } else if (what == QLatin1String("empty") || what == QLatin1String("text")) {
            path = dir.filePath(what + QStringLiteral(".ttf"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (what == QLatin1String("text")) {
                file.write("This is not a font, only some text long enough to be looked at.\n");
            }
        } else if (what.startsWith(QLatin1String("face"))) {
            path = m_fonts.constFirst();
            index = what.mid(5).toLong();
        }
        const QByteArray name = QFile::encodeName(path);
        using NewFace = FT_Error (*)(FT_Library, const char*, FT_Long, FT_Face*);
        const auto freetypesOwn = reinterpret_cast<NewFace>(dlsym(RTLD_NEXT, "FT_New_Face"));
        QVERIFY(freetypesOwn != nullptr && freetypesOwn != &FT_New_Face);
        Library freetype;
        FT_Error expected = FT_Err_Ok;
        {
            Face theirs;
            expected = freetypesOwn(freetype.library, name.constData(), index, &theirs.face);
        }

        const qsizetype openBefore = OpenFiles().size();
        Face face;
        QCOMPARE(FT_New_Face(freetype.library, name.constData(), index, &face.face), expected);
        QCOMPARE(face.face != nullptr, expected == FT_Err_Ok);
        if (face.face) {
            QCOMPARE(OpenFiles().size(), openBefore + 1); // read, not mapped: its file is open
            FT_Done_Face(face.face);
            face.face = nullptr;
        }
        QCOMPARE(OpenFiles().size(), openBefore);
    }
};

QTEST_MAIN(TestFontFiles)
#include "TestFontFiles.moc"
