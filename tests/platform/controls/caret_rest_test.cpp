// SPDX-License-Identifier: MIT
// Carets rest after a while without input and blink again at the next one.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <functional>
#include <gtest/gtest.h>

#include "platform/controls/internal/caret_rest.h"

namespace {

// Serves the application's events until check holds, for at most 20 s.
bool ServeUntil(const std::function<bool()>& check) {
    QElapsedTimer clock;
    clock.start();
    while (!check()) {
        if (clock.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(CaretRest, CaretsRestWithoutInputAndBlinkAgainAtTheNext) {
    int argc = 1;
    char name[] = "caret_rest_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const int host = QApplication::cursorFlashTime();
    ASSERT_GT(host, 0);
    QLineEdit edit;
    edit.show();
    edit.setFocus();

    WatchInputForCaretRest(50);
    WatchInputForCaretRest(100000); // the first rest time holds
    const QPointF at(5, 5);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QMouseEvent click(QEvent::MouseButtonPress, at, edit.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    for (QEvent* input : {static_cast<QEvent*>(&key), static_cast<QEvent*>(&click)}) {
        ASSERT_TRUE(ServeUntil([] { return QApplication::cursorFlashTime() == 0; }));
        QApplication::sendEvent(&edit, input);
        EXPECT_EQ(QApplication::cursorFlashTime(), host);
    }
    // Events that are no input (a paint, a timer) do not wake them.
    ASSERT_TRUE(ServeUntil([] { return QApplication::cursorFlashTime() == 0; }));
    edit.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::cursorFlashTime(), 0);
}

} // namespace
