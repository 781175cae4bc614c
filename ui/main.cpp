// Program start: the main window first (it fills its editors and loads the settings file), then
// the hidden help window, then the event loop with the settings page in front.
#include <QApplication>

#include "ProgramStart.h"
#include "TMainForm.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const std::unique_ptr<TMainForm> mainForm = ui::StartProgram(app);
    return QApplication::exec();
}
