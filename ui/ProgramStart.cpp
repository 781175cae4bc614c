#include "ProgramStart.h"

#include <QApplication>

#include "QtJapanese.h"
#include "SvgIcon.h"
#include "TMainForm.h"

namespace ui {

std::unique_ptr<TMainForm> StartProgram(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    // Ties the windows to the installed menu entry and its icon (Wayland's app id, the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pelmora.Pelmora"));
    QApplication::setWindowIcon(ui::SvgIcon(QStringLiteral(":/icons/app.svg")));
    InstallQtJapanese(app);

    // The help window is made by the first help command: nothing of it is on the first paint, and
    // its texts, pictures and bold title font would double what the start costs.
    // The pages behind the first are made right after the first paint.
    StartOptions options;
    options.hiddenPagesAfterFirstPaint = true;
    auto mainForm = std::make_unique<TMainForm>(nullptr, options);

    // Closing the main window ends the program even while generated-source windows are open; they
    // and the help window go with it.
    QObject::connect(mainForm.get(), &TMainForm::FormClosed, &app, &QApplication::quit, Qt::QueuedConnection);
    mainForm->show();
    return mainForm;
}

} // namespace ui
