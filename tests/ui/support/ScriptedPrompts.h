// Prompts that record what the window asked and answer from a script, so tests never meet a real
// modal box.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "Prompts.h"

class ScriptedPrompts : public Prompts {
  public:
    struct Asked {
        QString kind; // "error", "question", "open", "save"
        QString text; // message, or the start folder / preset path of a dialog
        bool offerCancel = false;
        QStringList filters;
    };

    QList<Asked> asked;
    // Answers to questions, taken in order; a question with none left is answered Cancel.
    QList<Answer> answers;
    // Names the file dialogs return, taken in order; none left (or an empty one) cancels.
    QStringList openNames;
    QStringList saveNames;

    void error(QWidget*, const QString& text) override;
    Answer question(QWidget*, const QString& text, bool offerCancel) override;
    QString openFileName(QWidget*, const QString& startFolder, const QStringList& filters) override;
    QString saveFileName(QWidget*, const QString& presetPath, const QStringList& filters) override;

    QStringList errors() const;
    QStringList questions() const;
    void clear();
};
