// Small helpers shared by the window tests.
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Types text into the focused widget `w` character by character, non-ASCII included
// (QTest::keyClicks refuses non-ASCII text); a line feed is the Return key.
inline void TypeText(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            QTest::keyClick(w, Qt::Key_Return);
            continue;
        }
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}
