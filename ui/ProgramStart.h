// The program's start, up to the event loop: shared by main() and the start-up benchmark, so that
// what is measured is what the program does.
#pragma once

#include <memory>

class QApplication;
class TMainForm;

namespace ui {

// Names the application, installs its icon and Qt's Japanese texts, makes the main window (which
// loads the settings file), ties the end of the program to the main window's close and shows it.
std::unique_ptr<TMainForm> StartProgram(QApplication& app);

} // namespace ui
