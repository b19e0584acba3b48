// SPDX-License-Identifier: MIT
// The on-screen keyboard.
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/shell/internal/input_panel.h"

namespace {

// Lays out a keyboard of buttons and turns each click into a key press and release sent to the
// widget that has the focus. The key's current label decides what is typed, so shifting only
// relabels the letter keys. Since the target is looked up at each click, the panel keeps no link
// to any edit.
const char* const kRows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm.-"};

QToolButton* MakeKey(const QString& label, QWidget* parent) {
    auto* key = new QToolButton(parent);
    key->setText(label);
    // A key that took the focus on a click would itself become the target in type().
    key->setFocusPolicy(Qt::NoFocus);
    key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Holding Back repeats its click, and so deletes on; other keys type once per click.
    key->setAutoRepeat(label == QLatin1String("Back"));
    return key;
}

} // namespace

InputPanel::InputPanel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(1);
    // Each key takes two grid columns so that rows can be offset by half a key.
    int row = 0;
    for (const char* keys : kRows) {
        // Row 1 starts at column 1, so "q" covers columns 1 and 2 while "1" above it covers 0 and
        // 1.
        int column = row;
        for (const char* k = keys; *k; ++k, column += 2) {
            QToolButton* key = MakeKey(QString(QLatin1Char(*k)), this);
            if (*k >= 'a' && *k <= 'z')
                letterKeys_.append(key);
            // The label is read at the click, not captured here, so a shifted "a" types "A".
            connect(key, &QToolButton::clicked, this, [this, key] { type(key->text()); });
            grid->addWidget(key, row, column, 1, 2);
        }
        ++row;
    }
    shiftKey_ = MakeKey(QStringLiteral("Shift"), this);
    shiftKey_->setCheckable(true);
    connect(shiftKey_, &QToolButton::clicked, this, [this](bool on) { setShifted(on); });
    QToolButton* space = MakeKey(QStringLiteral("Space"), this);
    connect(space, &QToolButton::clicked, this, [this] { type(QStringLiteral(" ")); });
    QToolButton* back = MakeKey(QStringLiteral("Back"), this);
    connect(back, &QToolButton::clicked, this, [this] { type(QStringLiteral("Back")); });
    grid->addWidget(shiftKey_, row, 0, 1, 5);
    grid->addWidget(space, row, 5, 1, 10);
    grid->addWidget(back, row, 15, 1, 5);
}

// Matches the label as it now stands: while shifted, "A" is found and "a" is not.
bool InputPanel::press(const QString& label) {
    const auto keys = findChildren<QAbstractButton*>();
    for (QAbstractButton* key : keys) {
        if (key->text() == label) {
            key->click();
            return true;
        }
    }
    return false;
}

void InputPanel::type(const QString& label) {
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    int key;
    QString text;
    if (label == QLatin1String("Back")) {
        key = Qt::Key_Backspace;
    } else {
        text = label;
        // The key code comes from the upper-case label for both cases; only the text tells "a"
        // from "A".
        key = QKeySequence(label.toUpper())[0].key();
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
    // Shift lasts for one character, digits included; Space and Back leave it on.
    if (shifted_ && !text.isEmpty() && text != QLatin1String(" "))
        setShifted(false);
}

void InputPanel::setShifted(bool shifted) {
    shifted_ = shifted;
    // Setting the check mark from code emits no clicked signal, so this does not call itself
    // again.
    shiftKey_->setChecked(shifted);
    for (QAbstractButton* key : letterKeys_)
        key->setText(shifted ? key->text().toUpper() : key->text().toLower());
}
