#include "ProgramStart.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

#include "QtJapanese.h"
#include "SvgIcon.h"
#include "TMainForm.h"

namespace ui {

namespace {

// An image that Qt reads by its file name makes Qt load every image-format plugin (GIF, ICO, JPEG,
// SVG and the libraries they need) to ask each whether the file is theirs, even for a PNG, which
// Qt reads itself. Two such images are on the way to the first paint, neither of them drawn by
// Pelmora; both are reached without the plugins.

// The application's style, except that while the main window is made a tool bar's overflow button
// gets no picture: Qt gives it one as the bar is made, read from PNG files by name. The main
// window's bar never overflows, so the button is never shown; it gets its picture if it ever is.
class StartStyle final : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    bool makingMainForm = false;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (makingMainForm &&
            (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)) {
            return {};
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

// Gives a tool bar's overflow button the picture Qt would have given it, when it is first shown.
class OverflowIconWhenShown final : public QObject {
  public:
    OverflowIconWhenShown(QToolButton* button, Qt::Orientation orientation)
        : QObject(button), m_button(button), m_orientation(orientation) {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_button && event->type() == QEvent::Show) {
            m_button->removeEventFilter(this);
            QStyleOption option;
            option.initFrom(m_button);
            m_button->setIcon(m_button->style()->standardIcon(
                m_orientation == Qt::Horizontal ? QStyle::SP_ToolBarHorizontalExtensionButton
                                                : QStyle::SP_ToolBarVerticalExtensionButton,
                &option));
            deleteLater();
        }
        return false;
    }

  private:
    QToolButton* m_button;
    Qt::Orientation m_orientation;
};

// Qt's hexadecimal form of a number in a pixmap cache key: byte by byte from the lowest, each byte
// low digit first.
template <typename T> QString CacheKeyHex(T value) {
    QString text;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        const auto byte = static_cast<unsigned>((value >> (8 * i)) & 0xFF);
        text += QLatin1Char("0123456789abcdef"[byte & 0xF]);
        text += QLatin1Char("0123456789abcdef"[byte >> 4]);
    }
    return text;
}

// The Fusion style draws a group box's frame from a PNG it loads by name. QPixmap::load looks in
// the pixmap cache first, under a key of the file's path, time and size: the frame read there as
// the PNG it is, with no plugin asked, is found instead. Were Qt's key ever a different one, the
// frame would be loaded as before; the picture is the same either way.
void CacheGroupBoxFrame(const QStyle& style) {
    if (style.name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
        return;
    }
    const QFileInfo info(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
    if (!info.exists()) {
        return;
    }
    QImageReader reader(info.filePath(), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        return;
    }
    const QString key = QStringLiteral("qt_pixmap") + info.absoluteFilePath() +
                        CacheKeyHex(static_cast<quint32>(info.lastModified().toSecsSinceEpoch())) +
                        CacheKeyHex(static_cast<quint64>(info.size())) + CacheKeyHex(quint32{0}); // a pixmap
    QPixmapCache::insert(key, QPixmap::fromImage(image));
}

} // namespace

std::unique_ptr<TMainForm> StartProgram(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    // Ties the windows to the installed menu entry and its icon (Wayland's app id, the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pelmora.Pelmora"));
    QApplication::setWindowIcon(ui::SvgIcon(QStringLiteral(":/icons/app.svg")));
    InstallQtJapanese(app);

    // The style the application would have (a -style argument included), before any window.
    auto* style = new StartStyle(QApplication::style()->name());
    QApplication::setStyle(style);
    CacheGroupBoxFrame(*style->baseStyle());

    // The help window is made by the first help command: nothing of it is on the first paint, and
    // its texts, pictures and bold title font would double what the start costs.
    // The pages behind the first are made right after the first paint.
    StartOptions options;
    options.hiddenPagesAfterFirstPaint = true;
    style->makingMainForm = true;
    auto mainForm = std::make_unique<TMainForm>(nullptr, options);
    style->makingMainForm = false;
    if (auto* overflow =
            mainForm->MainToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        new OverflowIconWhenShown(overflow, mainForm->MainToolBar->orientation());
    }

    // Closing the main window ends the program even while generated-source windows are open; they
    // and the help window go with it.
    QObject::connect(mainForm.get(), &TMainForm::FormClosed, &app, &QApplication::quit, Qt::QueuedConnection);
    mainForm->show();
    return mainForm;
}

} // namespace ui
