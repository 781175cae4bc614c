/*
 * Asks the user through modal Qt boxes and file dialogs. Each call builds its own on the stack and
 * blocks in exec() until the user is done, so nothing carries over from one call to the next. A
 * question's outcome comes back as an Answer, a file dialog's as a path.
 */
#include "Prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

void DialogPrompts::error(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Escape or closing the box counts as pressing OK.
    box.setEscapeButton(ok);
    box.exec();
}

Prompts::Answer DialogPrompts::question(QWidget* parent, const QString& text, bool offerCancel) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("警告"), text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("QuestionBox"));
    QPushButton* yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
    // Stays null in a two-button question, which decides the Escape button below.
    QPushButton* cancel = nullptr;
    if (offerCancel) {
        cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    }
    box.setDefaultButton(yes);
    // Escape may only mean "do nothing": cancel where offered; a two-button question has no such
    // answer, so Escape there is the safe "No" (nothing is saved).
    box.setEscapeButton(cancel ? cancel : no);
    box.exec();
    if (box.clickedButton() == yes) {
        return Answer::Yes;
    }
    if (box.clickedButton() == no) {
        return Answer::No;
    }
    // Reached when neither Yes nor No was clicked, as with the cancel button or Escape while it is
    // offered. A caller that passed false never gets Answer::Cancel.
    return offerCancel ? Answer::Cancel : Answer::No;
}

QString DialogPrompts::openFileName(QWidget* parent, const QString& startFolder, const QStringList& filters) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    dialog.setDirectory(startFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    // ExistingFile mode lets the user pick a single file, so the first entry is the whole choice.
    return dialog.selectedFiles().constFirst();
}

QString DialogPrompts::saveFileName(QWidget* parent, const QString& presetPath, const QStringList& filters) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(filters);
    // An absolute preset also sets the folder: /a/b.ini opens /a with b.ini filled in.
    dialog.selectFile(presetPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}
