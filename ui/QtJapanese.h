// Qt's own texts (file dialogs, a text area's right-click menu, the tab bar's scroll buttons) in
// Japanese, so that nothing of the windows shows English.
#pragma once

class QCoreApplication;

namespace ui {

// Loads Qt's Japanese translations (Debian's qt6-translations-l10n, found where Qt keeps its
// translations) into `app`, whatever the user's locale. False when they are not installed; the
// windows then work with Qt's English texts.
bool InstallQtJapanese(QCoreApplication& app);

} // namespace ui
