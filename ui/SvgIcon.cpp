#include "SvgIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "IconPixels.h"

namespace ui {

namespace {

// Qt's own SVG icon of `file`, made when first asked for: it draws what the build did not (another
// size, a file not drawn then), the same pixels (DrawIconPixels draws as it does), from a plugin that
// loads Qt's SVG library only then.
const QIcon& QtsIcon(const QString& file) {
    static std::map<QString, QIcon> icons;
    auto it = icons.find(file);
    if (it == icons.end()) {
        it = icons.emplace(file, QIcon(file)).first;
    }
    return it->second;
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
QImage PredrawnImage(const icon_pixels::File& predrawn, const QSize& fitted) {
    for (int i = 0; i < predrawn.pictureCount; ++i) {
        const icon_pixels::Picture& picture = predrawn.pictures[i];
        if (picture.width == fitted.width() && picture.height == fitted.height()) {
            return QImage(reinterpret_cast<const uchar*>(picture.pixels), picture.width, picture.height,
                          picture.width * 4, QImage::Format_ARGB32_Premultiplied);
        }
    }
    return {};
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
            m_files[static_cast<std::size_t>(mode)] = fileName;
            m_drawn.clear();
        }
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
        const QString file = FileFor(mode).first;
        if (const icon_pixels::File* predrawn = Predrawn(file)) {
            return FittedSize(QSize(predrawn->width, predrawn->height), size);
        }
        return QtsIcon(file).actualSize(size);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const DrawnKey key{size.width(), size.height(), mode};
        for (const auto& [drawnKey, drawnPixmap] : m_drawn) {
            if (drawnKey == key) {
                return drawnPixmap;
            }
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
            if (const icon_pixels::File* predrawn = Predrawn(file)) {
                const QSize fitted = FittedSize(QSize(predrawn->width, predrawn->height), size);
                if (fitted.isEmpty()) {
                    return {};
                }
                const QImage image = PredrawnImage(*predrawn, fitted);
                drawn = image.isNull() ? QtsIcon(file).pixmap(fitted, 1.0) : QPixmap::fromImage(image);
            } else {
                drawn = QtsIcon(file).pixmap(size, 1.0);
            }
            if (drawn.isNull()) {
                return {};
            }
        }
        m_drawn.emplace_back(key, drawn);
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
    bool isNull() override {
        return m_files[QIcon::Normal].isEmpty() && m_files[QIcon::Disabled].isEmpty() &&
               m_files[QIcon::Active].isEmpty() && m_files[QIcon::Selected].isEmpty();
    }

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
    // The file a mode is drawn from and the mode that file is for: its own, else the normal one.
    std::pair<QString, QIcon::Mode> FileFor(QIcon::Mode mode) const {
        if (const QString& own = m_files[static_cast<std::size_t>(mode)]; !own.isEmpty()) {
            return {own, mode};
        }
        return {m_files[QIcon::Normal], QIcon::Normal};
    }

    // By mode (Normal, Disabled, Active, Selected), empty for a mode without a file of its own; and
    // the sizes drawn, a few an icon. Held in place rather than in hash tables, which take a block
    // of slots for their first entry: two tables for each of the start's icons held 50 kB of heap
    // at the first paint.
    std::array<QString, 4> m_files;
    std::vector<std::pair<DrawnKey, QPixmap>> m_drawn;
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
