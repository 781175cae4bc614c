// Every modal question and file dialog of the windows goes through this one interface, so that
// tests can answer them without a real modal box.
#pragma once

#include <QString>

class QWidget;

class Prompts {
  public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompts() = default;

    // Error box: caption "エラー", a single "OK" button.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // Warning box: caption "警告", "はい(&Y)" and "いいえ(&N)", plus "キャンセル" when offerCancel.
    virtual Answer question(QWidget* parent, const QString& text, bool offerCancel) = 0;
    // File of an existing file chosen in the open dialog, or empty when cancelled. `filters` are
    // Qt name filters ("設定ファイル(*.ini)").
    virtual QString openFileName(QWidget* parent, const QString& startFolder, const QStringList& filters) = 0;
    // Name confirmed in the save dialog, or empty when cancelled. No extension is added and an
    // existing file is overwritten without a question.
    virtual QString saveFileName(QWidget* parent, const QString& presetPath, const QStringList& filters) = 0;
};

// The real boxes and dialogs.
class DialogPrompts : public Prompts {
  public:
    void error(QWidget* parent, const QString& text) override;
    Answer question(QWidget* parent, const QString& text, bool offerCancel) override;
    QString openFileName(QWidget* parent, const QString& startFolder, const QStringList& filters) override;
    QString saveFileName(QWidget* parent, const QString& presetPath, const QStringList& filters) override;
};
