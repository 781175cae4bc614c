// The fixture of the main-window tests: every test function starts in a temporary folder of its
// own, with prompts that record what the window asks, and ends with the window and the folder gone.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "ScriptedPrompts.h"
#include "TMainForm.h"

class MainFormTest : public QObject {
    Q_OBJECT

  protected:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TMainForm> m_form;

    // A file in this test function's folder.
    QString Path(const QString& name) const;
    // A main window whose settings file is `settingsFile` in this test function's folder (there is
    // none unless the test wrote it), shown and active as a user would have it.
    TMainForm* Start(const QString& settingsFile = QStringLiteral("Pelmora.ini"), StartOptions options = {});

  private slots:
    void init();
    void cleanup();
};
