// Program start: the main window first (it fills its editors and loads the settings file), then
// the hidden help window, then the event loop with the settings page in front.
#include <QApplication>
#include <QIcon>

#include "QtJapanese.h"
#include "THelpForm.h"
#include "TMainForm.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    // Ties the windows to the installed menu entry and its icon (Wayland's app id, the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pelmora.Pelmora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    ui::InstallQtJapanese(app);

    TMainForm mainForm;
    auto* helpForm = new THelpForm(&mainForm);
    helpForm->hide();
    mainForm.setHelpForm(helpForm);

    // Closing the main window ends the program even while generated-source windows are open; they
    // and the help window go with it.
    QObject::connect(&mainForm, &TMainForm::FormClosed, &app, &QApplication::quit, Qt::QueuedConnection);
    mainForm.show();
    return QApplication::exec();
}
