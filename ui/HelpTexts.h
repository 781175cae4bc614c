// Every text the help window shows, in one place, so a wording fix never hunts through layout code.
#pragma once

#include <QString>
#include <QStringList>

namespace HelpTexts {

QString caption();
QString treeLabel();

// The topic tree: the three top-level topics and the sub-topics of the first one, in order.
QStringList topTopics();
QStringList methodSubTopics();

// The text of the label or text area with the given control name, lines joined by '\n'. Asking for a
// name that has no text is a programming error and yields an empty string.
QString text(const char* controlName);

} // namespace HelpTexts
