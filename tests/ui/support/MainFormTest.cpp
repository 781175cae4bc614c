/*
 * Qt Test calls init and cleanup around each test function; a test calls Start in between to get
 * its window.
 */
#include "MainFormTest.h"

#include <QTest>

QString MainFormTest::Path(const QString& name) const {
    return m_dir->filePath(name);
}

TMainForm* MainFormTest::Start(const QString& settingsFile, StartOptions options) {
    // Fresh prompts replace the old ones, so a test must script its answers after Start returns.
    m_prompts = std::make_unique<ScriptedPrompts>();
    options.settingsPath = Path(settingsFile);
    m_form = std::make_unique<TMainForm>(m_prompts.get(), std::move(options));
    m_form->show();
    m_form->activateWindow();
    if (!QTest::qWaitForWindowActive(m_form.get())) {
        qWarning("main window not active");
    }
    return m_form.get();
}

void MainFormTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void MainFormTest::cleanup() {
    // The window goes first because it was given a raw pointer to the prompts.
    m_form.reset();
    m_prompts.reset();
    m_dir.reset();
}
