#include "MainFormTest.h"

#include <QTest>

#include "UiTestUtil.h"

QString MainFormTest::Path(const QString& name) const {
    return m_dir->filePath(name);
}

TMainForm* MainFormTest::Start(const QString& settingsFile) {
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_form = StartMainForm(m_prompts.get(), Path(settingsFile));
    return m_form.get();
}

void MainFormTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void MainFormTest::cleanup() {
    m_form.reset();
    m_prompts.reset();
    m_dir.reset();
}
