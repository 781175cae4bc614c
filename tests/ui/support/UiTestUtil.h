// Small helpers shared by the window tests.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>
#include <QString>
#include <QTest>
#include <QWidget>

#include <memory>

#include "TMainForm.h"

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

// Drags a splitter bar by `delta` pixels along its splitter (down, or to the right), as a user does
// with the mouse: press, one move, release.
inline void DragSplitterBar(QSplitterHandle* bar, int delta) {
    const QPoint from(bar->width() / 2, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    const QPointF to = bar->orientation() == Qt::Vertical ? QPointF(from.x(), from.y() + delta)
                                                          : QPointF(from.x() + delta, from.y());
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to.toPoint());
}

// A main window on `settingsPath` (usually a file in a temporary folder, so no test touches the
// user's settings), shown and active as a user would have it.
inline std::unique_ptr<TMainForm> StartMainForm(Prompts* prompts, const QString& settingsPath) {
    StartOptions options;
    options.settingsPath = settingsPath;
    auto form = std::make_unique<TMainForm>(prompts, options);
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get())) {
        qWarning("main window not active");
    }
    return form;
}
