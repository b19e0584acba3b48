// SPDX-License-Identifier: MIT
// The input panel: a small on-screen keyboard. Its keys never take the focus;
// each press types into the focused control as a key of a keyboard would.
#pragma once

#include <QWidget>

class QAbstractButton;

class InputPanel : public QWidget {
  public:
    explicit InputPanel(QWidget* parent);
    // Presses the key with this label ("a", "1", "Shift", "Space", "Back"); false if none.
    bool press(const QString& label);

  private:
    void type(const QString& label);
    void setShifted(bool shifted);

    bool shifted_ = false;
    QList<QAbstractButton*> letterKeys_;
    QAbstractButton* shiftKey_ = nullptr;
};
