// SPDX-License-Identifier: MIT
// A small stand-in for the main window's controls, for worker tests that run
// without the window system: it keeps each control's text and enabled state,
// the progress position and the menu items' states, and logs every change.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fakewin {

struct Event {
    enum Kind { Status, Progress, Box, Enable, Menu, Question } kind;
    std::wstring text; // Status, Box and Question
    int id;            // Enable and Menu: the control or command
    int value;         // Progress: the position sent; Enable: 1/0; Menu: grayed 1/0
};

// Empties every text and the log, enables every control.
void Reset();
void SetText(int id, const std::wstring& text);
std::wstring Text(int id);
// The bar's position, held within 0..100 as the bar holds it.
int Position();
bool Enabled(int id);
// Whether a field is read-only (EM_SETREADONLY).
bool ReadOnly(int id);
bool Grayed(unsigned command);
std::vector<Event> Events();
std::vector<std::wstring> StatusTexts();
std::vector<std::wstring> Boxes();
// Every progress position sent, in order.
std::vector<int> Positions();
// How many times the idle state was set in full (Stop disabled, its last step).
int IdleCount();

// While on, each error box stays open (its caller waits in MessageBoxW, as
// a user who has not answered holds it) until it is turned off again.
void HoldBoxes(bool hold);
// Boxes open now, while held.
int OpenBoxCount();

// Question boxes: each is logged (its caption, a line feed, its text, a line
// feed, its two answers joined by "/") and stays open until the test answers
// it or the program closes it.
std::vector<std::wstring> Questions();
int OpenQuestionCount();
// Answers the oldest open question as its button would (IDYES or IDNO);
// false when none is open.
bool AnswerQuestion(int answer);

// Polls until the condition holds; false after timeoutMs.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

} // namespace fakewin
