// The program's own start (the one main() runs): what it loads on the way to the first paint, and
// what it leaves for later still coming when it is needed.
#include <QApplication>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <link.h>

#include <memory>

#include "ProgramStart.h"
#include "TMainForm.h"

namespace {

// The image-format plugins, icon-engine plugins and Qt's SVG library loaded into this process.
QStringList LoadedPictureLibraries() {
    QStringList found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const QString path = QString::fromLocal8Bit(info->dlpi_name);
            if (path.contains(QStringLiteral("/imageformats/")) ||
                path.contains(QStringLiteral("/iconengines/")) ||
                path.contains(QStringLiteral("libQt6Svg"))) {
                static_cast<QStringList*>(data)->append(path);
            }
            return 0;
        },
        &found);
    return found;
}

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT

  private slots:
    // Qt loads every image-format plugin to read an image given by its file name, even a PNG it
    // reads itself; the start shows only pictures it draws itself or reaches without them. Its SVG
    // pictures were drawn while building, at the sizes it shows them: Qt's SVG library is not loaded
    // to draw them again.
    void firstPaintLoadsNoImagePluginNorSvgLibrary() {
        QVERIFY(LoadedPictureLibraries().isEmpty());
        const std::unique_ptr<TMainForm> form = ui::StartProgram(*qApp);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->memPaste != nullptr); // what follows the first paint is done too
        QCOMPARE(LoadedPictureLibraries(), QStringList());

        // The tool bar's overflow button, never shown on the main window, has its picture when it is.
        auto* overflow = form->MainToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(overflow);
        QVERIFY(!overflow->isVisible());
        form->MainToolBar->setFixedWidth(60);
        QTRY_VERIFY(overflow->isVisible());
        QStyleOption option;
        option.initFrom(overflow);
        const QIcon expected =
            overflow->style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option);
        QVERIFY(!expected.isNull());
        QCOMPARE(overflow->icon().pixmap(16).toImage(), expected.pixmap(16).toImage());
    }
};

QTEST_MAIN(TestProgramStart)
#include "TestProgramStart.moc"
