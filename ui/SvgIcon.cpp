#include "SvgIcon.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "IconPixels.h"
#include "SvgDrawing.h"

namespace ui {

namespace {

// The pictures' own sizes by file, once a file has been parsed; none for a file that is no picture,
// so that it is not read again.
std::map<QString, std::optional<QSize>>& OwnSizes() {
    static std::map<QString, std::optional<QSize>> sizes;
    return sizes;
}

// The picture of `file`. Only the picture parsed last is kept (the window system asks for the
// program's icon in four sizes in a row): once drawn, a parsed picture holds its paths again in the
// form the painter fills them, a quarter of a megabyte for the main window's icons at its first
// paint, while every size drawn is kept as pixels anyway.
QSvgRenderer* Parse(const QString& file) {
    static QString lastFile;
    static std::unique_ptr<QSvgRenderer> last;
    if (last && lastFile == file) {
        return last.get();
    }
    std::map<QString, std::optional<QSize>>& sizes = OwnSizes();
    if (const auto it = sizes.find(file); it != sizes.end() && !it->second) {
        return nullptr;
    }
    last.reset(); // before the next is parsed, so that the two are never held together
    auto picture = std::make_unique<QSvgRenderer>(file);
    if (!picture->isValid()) {
        sizes[file] = std::nullopt;
        return nullptr;
    }
    sizes[file] = picture->defaultSize();
    lastFile = file;
    last = std::move(picture);
    return last.get();
}

// The pictures of `file` drawn when the program was built, if it was.
const icon_pixels::File* Predrawn(const QString& file) {
    for (int i = 0; i < icon_pixels::kFileCount; ++i) {
        if (file == QLatin1String(icon_pixels::kFiles[i].path)) {
            return &icon_pixels::kFiles[i];
        }
    }
    return nullptr;
}

// The picture of `file` at `fitted` as it was drawn when the program was built; a null image when
// that size was not drawn then. The pixels stay where the program holds them, read only.
QImage PredrawnImage(const QString& file, const QSize& fitted) {
    if (const icon_pixels::File* predrawn = Predrawn(file)) {
        for (int i = 0; i < predrawn->pictureCount; ++i) {
            const icon_pixels::Picture& picture = predrawn->pictures[i];
            if (picture.width == fitted.width() && picture.height == fitted.height()) {
                return QImage(reinterpret_cast<const uchar*>(picture.pixels), picture.width, picture.height,
                              picture.width * 4, QImage::Format_ARGB32_Premultiplied);
            }
        }
    }
    return {};
}

std::optional<QSize> OwnSize(const QString& file) {
    if (const auto it = OwnSizes().find(file); it != OwnSizes().end()) {
        return it->second;
    }
    if (const icon_pixels::File* predrawn = Predrawn(file)) {
        return OwnSizes()[file] = QSize(predrawn->width, predrawn->height);
    }
    Parse(file);
    return OwnSizes()[file];
}

// Draws as Qt's SVG icon engine does, so that a button looks the same to the pixel: the picture
// scaled into the size asked for keeping its proportions, and a mode without a file of its own
// made by the style from the normal picture. Every icon of the program has a single state, so the
// state is not looked at.
class SvgIconEngine final : public QIconEngine {
  public:
    SvgIconEngine() = default;

    void addFile(const QString& fileName, const QSize& /*size*/, QIcon::Mode mode,
                 QIcon::State /*state*/) override {
        if (!fileName.isEmpty()) {
            m_files.insert(mode, fileName);
            m_drawn.clear();
        }
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
        const std::optional<QSize> own = OwnSize(FileFor(mode).first);
        return own ? FittedSize(*own, size) : QSize();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const DrawnKey key{size.width(), size.height(), mode};
        if (const auto it = m_drawn.constFind(key); it != m_drawn.constEnd()) {
            return *it;
        }
        const auto [file, fileMode] = FileFor(mode);
        QPixmap drawn;
        if (fileMode != mode) {
            // Made by the style from the normal picture of the same size, drawn once for both.
            drawn = pixmap(size, QIcon::Normal, state);
            if (drawn.isNull()) {
                return {};
            }
            if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
                QStyleOption option(0);
                option.palette = QGuiApplication::palette();
                const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
                if (!generated.isNull()) {
                    drawn = generated;
                }
            }
        } else {
            const std::optional<QSize> own = OwnSize(file);
            const QSize fitted = own ? FittedSize(*own, size) : QSize();
            if (fitted.isEmpty()) {
                return {};
            }
            if (const QImage predrawn = PredrawnImage(file, fitted); !predrawn.isNull()) {
                drawn = QPixmap::fromImage(predrawn);
            } else {
                QSvgRenderer* picture = Parse(file);
                if (!picture) {
                    return {};
                }
                // From a copy: an image keeps the paint engine that drew on it (with its buffers)
                // for as long as its pixels are shared, and the drawn sizes are kept for the
                // program's life.
                drawn = QPixmap::fromImage(DrawSvgPicture(*picture, fitted).copy());
            }
        }
        m_drawn.insert(key, drawn);
        return drawn;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        QSize size = rect.size();
        if (painter->device()) {
            size *= painter->device()->devicePixelRatio();
        }
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }

    QString key() const override { return QStringLiteral("PelmoraSvg"); }
    QIconEngine* clone() const override { return new SvgIconEngine(*this); }
    bool isNull() override { return m_files.isEmpty(); }

  private:
    SvgIconEngine(const SvgIconEngine& other) = default;

    struct DrawnKey {
        int width;
        int height;
        QIcon::Mode mode;
        bool operator==(const DrawnKey& o) const {
            return width == o.width && height == o.height && mode == o.mode;
        }
    };
    friend size_t qHash(const DrawnKey& k, size_t seed) {
        return qHashMulti(seed, k.width, k.height, k.mode);
    }

    // The file a mode is drawn from and the mode that file is for: its own, else the normal one.
    std::pair<QString, QIcon::Mode> FileFor(QIcon::Mode mode) const {
        if (const auto it = m_files.constFind(mode); it != m_files.constEnd()) {
            return {*it, mode};
        }
        return {m_files.value(QIcon::Normal), QIcon::Normal};
    }

    QHash<QIcon::Mode, QString> m_files;
    QHash<DrawnKey, QPixmap> m_drawn;
};

} // namespace

QIcon SvgIcon(const QString& normal, const QString& disabled) {
    // One icon per pair of files, shared by every copy: a size is drawn once however many windows
    // and controls show it. The program's icon is the application's and the main window's, and a
    // window system that takes a window's icon (X11) is given four sizes of each.
    static std::map<std::pair<QString, QString>, QIcon> made;
    auto it = made.find({normal, disabled});
    if (it == made.end()) {
        auto* engine = new SvgIconEngine;
        engine->addFile(normal, QSize(), QIcon::Normal, QIcon::Off);
        if (!disabled.isEmpty()) {
            engine->addFile(disabled, QSize(), QIcon::Disabled, QIcon::Off);
        }
        it = made.emplace(std::pair{normal, disabled}, QIcon(engine)).first;
    }
    return it->second;
}

} // namespace ui
