/*
 * Prompt calls are logged in `asked` in call order, and those that need a reply then take it from
 * the front of their own queue. The log is written first, so a call shows up even when its queue
 * is empty.
 */
#include "ScriptedPrompts.h"

void ScriptedPrompts::error(QWidget*, const QString& text) {
    asked.append({QStringLiteral("error"), text, false, {}});
}

Prompts::Answer ScriptedPrompts::question(QWidget*, const QString& text, bool offerCancel) {
    asked.append({QStringLiteral("question"), text, offerCancel, {}});
    // With one answer queued, the first question takes it and the second gets Cancel, even when
    // offerCancel is false.
    return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
}

QString ScriptedPrompts::openFileName(QWidget*, const QString& startFolder, const QStringList& filters) {
    asked.append({QStringLiteral("open"), startFolder, false, filters});
    return openNames.isEmpty() ? QString() : openNames.takeFirst();
}

QString ScriptedPrompts::saveFileName(QWidget*, const QString& presetPath, const QStringList& filters) {
    asked.append({QStringLiteral("save"), presetPath, false, filters});
    return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
}

QStringList ScriptedPrompts::errors() const {
    QStringList out;
    for (const Asked& a : asked) {
        // Matches the literal that error() stores; the two must stay equal.
        if (a.kind == QLatin1String("error")) {
            out.append(a.text);
        }
    }
    return out;
}

QStringList ScriptedPrompts::questions() const {
    QStringList out;
    for (const Asked& a : asked) {
        if (a.kind == QLatin1String("question")) {
            out.append(a.text);
        }
    }
    return out;
}

// Drops unused replies along with the log, so script the next step after this call.
void ScriptedPrompts::clear() {
    asked.clear();
    answers.clear();
    openNames.clear();
    saveNames.clear();
}
