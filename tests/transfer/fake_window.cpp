// SPDX-License-Identifier: MIT
// The window calls the transfer workers make, over plain data.
#include "tests/transfer/fake_window.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/controls/controls.h"
#include "platform/window/internal/question_boxes.h"
#include "res/resource.h"
#include "shared/globals.h"
#include "shared/status_window.h"

namespace {

// The program's globals name the fake main window and its menu, which the
// window's face of the status surface works.
[[maybe_unused]] const bool s_globalsSet = [] {
    // The two handle values are arbitrary and stay distinct from control handles: both lie below
    // kControlBase, so ControlId maps them to -1.
    g_hMainDlg = reinterpret_cast<HWND>(0x1000);
    g_hCommandMenu = reinterpret_cast<HMENU>(0x2000);
    UseWindowStatusFace();
    return true;
}();

// Guards all the state below, which the test's thread and the workers share. It is not recursive,
// so code that already holds it must not call an accessor such as Events() or Text().
std::mutex s_lock;
std::map<int, std::wstring> s_texts;
// Holds only the exceptions: an id that is absent counts as enabled, so clearing the set enables
// every control.
std::set<int> s_disabled;
std::set<unsigned> s_grayed;
std::set<int> s_readOnly;
int s_position = 0;
std::vector<fakewin::Event> s_events;
std::condition_variable s_boxAnswered;
bool s_holdBoxes = false;
int s_openBoxes = 0;
// How often the boxes of each text were closed by the program.
std::map<std::wstring, int> s_closes;

// A control's handle is this base plus its id, so id 5 becomes 0x100005 and ControlId takes the
// base off again.
constexpr uintptr_t kControlBase = 0x100000;

struct FakeQuestion {
    // 0 means not answered yet; WaitQuestionBox waits for any other value.
    int answer = 0;
    bool open = true;
};
std::condition_variable s_questionAnswered;
std::map<uintptr_t, FakeQuestion> s_questions;
// Starts at 1 so that no question gets a null handle. Handles only grow, so the map's order is the
// order in which questions were opened.
uintptr_t s_nextQuestion = 1;

int ControlId(HWND window) {
    // The comparison is strict: null, the main window's handle and the bare base (id 0) all give
    // -1.
    uintptr_t v = reinterpret_cast<uintptr_t>(window);
    return v > kControlBase ? (int)(v - kControlBase) : -1;
}

} // namespace

namespace fakewin {

void Reset() {
    // Only the controls' state and the log are cleared. The hold flag, the close counts and the
    // questions outlive a reset, so a test that turned HoldBoxes on must turn it off itself.
    std::lock_guard<std::mutex> hold(s_lock);
    s_texts.clear();
    s_disabled.clear();
    s_grayed.clear();
    s_readOnly.clear();
    s_position = 0;
    s_events.clear();
}

void SetText(int id, const std::wstring& text) {
    std::lock_guard<std::mutex> hold(s_lock);
    s_texts[id] = text;
}

std::wstring Text(int id) {
    std::lock_guard<std::mutex> hold(s_lock);
    // An id that was never set gets an empty entry here and reads as empty text.
    return s_texts[id];
}

int Position() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_position;
}

bool Enabled(int id) {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_disabled.count(id) == 0;
}

bool ReadOnly(int id) {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_readOnly.count(id) != 0;
}

bool Grayed(unsigned command) {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_grayed.count(command) != 0;
}

std::vector<Event> Events() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_events;
}

std::vector<std::wstring> StatusTexts() {
    std::vector<std::wstring> out;
    // Events() returns a copy taken under the lock, so the loop runs unlocked while workers go on
    // logging.
    for (const Event& e : Events())
        if (e.kind == Event::Status)
            out.push_back(e.text);
    return out;
}

std::vector<std::wstring> Boxes() {
    std::vector<std::wstring> out;
    for (const Event& e : Events())
        if (e.kind == Event::Box)
            out.push_back(e.text);
    return out;
}

std::vector<int> Positions() {
    std::vector<int> out;
    for (const Event& e : Events())
        if (e.kind == Event::Progress)
            out.push_back(e.value);
    return out;
}

void HoldBoxes(bool hold) {
    {
        std::lock_guard<std::mutex> guard(s_lock);
        s_holdBoxes = hold;
    }
    // Waiters check the flag again on waking, so the notification does no harm when the hold is
    // being turned on.
    s_boxAnswered.notify_all();
}

int OpenBoxCount() {
    std::lock_guard<std::mutex> guard(s_lock);
    return s_openBoxes;
}

int IdleCount() {
    // Disabling Stop is the last of the idle state's four steps: once it is
    // seen, every element shows idle.
    int count = 0;
    for (const Event& e : Events())
        if (e.kind == Event::Enable && e.id == IDC_STOP && e.value == 0)
            ++count;
    return count;
}

std::vector<std::wstring> Questions() {
    std::vector<std::wstring> out;
    for (const Event& e : Events())
        if (e.kind == Event::Question)
            out.push_back(e.text);
    return out;
}

int OpenQuestionCount() {
    std::lock_guard<std::mutex> hold(s_lock);
    int open = 0;
    for (const auto& [handle, q] : s_questions)
        open += q.open ? 1 : 0;
    return open;
}

bool AnswerQuestion(int answer) {
    std::lock_guard<std::mutex> hold(s_lock);
    for (auto& [handle, q] : s_questions) {
        if (q.open) {
            // Marking it closed makes the next call move on: with two questions open, the first
            // call answers the older, the second the newer, and a third returns false.
            q.open = false;
            // The answer must not be 0, which a waiter takes for no answer.
            q.answer = answer;
            s_questionAnswered.notify_all();
            return true;
        }
    }
    return false;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition runs without s_lock, so it may call the accessors above. It is tested before
    // the deadline, so it runs at least once even with a timeout of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace fakewin

using fakewin::Event;

HWND GetDlgItem(HWND dialog, int id) {
    if (dialog != g_hMainDlg)
        return nullptr;
    return reinterpret_cast<HWND>(kControlBase + (uintptr_t)id);
}

int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount) {
    // Leaves before the buffer is touched: there is no room even for the terminator, and maxCount
    // - 1 would wrap to a huge size_t when maxCount is 0.
    if (maxCount <= 0)
        return 0;
    std::lock_guard<std::mutex> hold(s_lock);
    const std::wstring& text = s_texts[ControlId(window)];
    // One place is kept for the terminator: "hello" with maxCount 4 copies "hel" and returns 3.
    size_t n = std::min(text.size(), (size_t)maxCount - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = L'\0';
    return (int)n;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    std::lock_guard<std::mutex> hold(s_lock);
    int id = ControlId(window);
    s_texts[id] = text;
    // Every control's text is stored, but only the status line's changes are logged, for
    // StatusTexts().
    if (id == IDC_STATUS)
        s_events.push_back({Event::Status, text, id, 0});
    return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM) {
    if (dialog == g_hMainDlg && message == EM_SETREADONLY) {
        std::lock_guard<std::mutex> hold(s_lock);
        if (wParam)
            s_readOnly.insert(id);
        else
            s_readOnly.erase(id);
        return TRUE;
    }
    if (dialog != g_hMainDlg || id != IDC_PROGRESS || message != PBM_SETPOS)
        return 0;
    std::lock_guard<std::mutex> hold(s_lock);
    int previous = s_position;
    int pos = (int)wParam;
    // The stored position is clamped while the log keeps what was sent: 140 leaves Position() at
    // 100 and adds 140 to Positions().
    s_position = pos < 0 ? 0 : pos > 100 ? 100 : pos;
    s_events.push_back({Event::Progress, L"", id, pos});
    return previous;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    std::lock_guard<std::mutex> hold(s_lock);
    int id = ControlId(window);
    bool wasDisabled = s_disabled.count(id) != 0;
    if (enable)
        s_disabled.erase(id);
    else
        s_disabled.insert(id);
    // Logged even when the state does not change, so IdleCount() counts repeated disabling of Stop
    // too.
    s_events.push_back({Event::Enable, L"", id, enable ? 1 : 0});
    return wasDisabled;
}

BOOL EnableMenuItem(HMENU, UINT item, UINT flags) {
    std::lock_guard<std::mutex> hold(s_lock);
    bool wasGrayed = s_grayed.count(item) != 0;
    if (flags & MF_GRAYED)
        s_grayed.insert(item);
    else
        s_grayed.erase(item);
    // The value is 1 for grayed, the reverse of an Enable event, where 1 means enabled.
    s_events.push_back({Event::Menu, L"", (int)item, (flags & MF_GRAYED) ? 1 : 0});
    return wasGrayed ? MF_GRAYED : MF_ENABLED;
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    std::unique_lock<std::mutex> hold(s_lock);
    // Every box the workers raise is "Error!" with an OK button; anything
    // else shows up in the test as a box with a marked text.
    std::wstring shown = text;
    if (std::wstring(caption) != L"Error!" || type != (MB_OK | MB_ICONERROR | MB_TOPMOST))
        shown = L"[unexpected caption or style] " + shown;
    // Logged before the wait, so a test can see a box in Boxes() while it is still held open.
    s_events.push_back({Event::Box, shown, 0, 0});
    ++s_openBoxes;
    // Remembering the count keeps earlier closes from answering this box: if its text was closed
    // twice before, only a third close ends the wait. The lock is held from here until the wait
    // releases it, so no close slips in between.
    const int closesBefore = s_closes[text];
    // Without a hold this returns at once. A close by text ends every waiting box with that text.
    s_boxAnswered.wait(hold, [&] { return !s_holdBoxes || s_closes[text] != closesBefore; });
    --s_openBoxes;
    return IDOK;
}

HQUESTIONBOX OpenQuestionBoxW(const QUESTIONBOXW* question) {
    // Opening does not block; the caller gets the answer later through WaitQuestionBox.
    std::lock_guard<std::mutex> hold(s_lock);
    uintptr_t handle = s_nextQuestion++;
    s_questions[handle] = FakeQuestion{};
    s_events.push_back({Event::Question,
                        std::wstring(question->pszCaption) + L"\n" + question->pszText + L"\n" +
                            question->pszYes + L"/" + question->pszNo,
                        0, 0});
    return reinterpret_cast<HQUESTIONBOX>(handle);
}

int WaitQuestionBox(HQUESTIONBOX box, DWORD milliseconds) {
    std::unique_lock<std::mutex> hold(s_lock);
    auto it = s_questions.find(reinterpret_cast<uintptr_t>(box));
    if (it == s_questions.end())
        return 0;
    // All questions share one condition variable, so a waiter woken by another question's answer
    // finds its own still 0 and waits out the rest of its time.
    if (!s_questionAnswered.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                     [&] { return it->second.answer != 0; }))
        return MB_TIMEDOUT;
    return it->second.answer;
}

BOOL AnswerQuestionBox(HQUESTIONBOX box, int answer) {
    std::lock_guard<std::mutex> hold(s_lock);
    auto it = s_questions.find(reinterpret_cast<uintptr_t>(box));
    // The first answer stands: once the test has answered IDYES, a later IDNO from the program
    // returns FALSE and changes nothing.
    if (it == s_questions.end() || it->second.answer != 0)
        return FALSE;
    it->second.answer = answer;
    it->second.open = false;
    s_questionAnswered.notify_all();
    return TRUE;
}

BOOL CloseQuestionBox(HQUESTIONBOX box) {
    std::lock_guard<std::mutex> hold(s_lock);
    // A closed question leaves the map, so its handle is unknown from then on and
    // OpenQuestionCount() no longer counts it.
    return s_questions.erase(reinterpret_cast<uintptr_t>(box)) ? TRUE : FALSE;
}

// Every fake question is asked with the user in front: the desktop is not asked.
bool QuestionBoxOpenedInFront(HQUESTIONBOX box, bool* known) {
    // The result is true even for an unknown handle; only *known tells the caller whether the
    // question exists.
    std::lock_guard<std::mutex> hold(s_lock);
    *known = s_questions.count(reinterpret_cast<uintptr_t>(box)) != 0;
    return true;
}

// Nothing here has a message queue; the nearby names the workers keep are
// read, never posted.
BOOL PostMessageW(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

BOOL CloseMessageBoxW(HWND, LPCWSTR text) {
    {
        std::lock_guard<std::mutex> hold(s_lock);
        // Counted whether or not such a box is open, and the result is TRUE either way.
        s_closes[text]++;
    }
    s_boxAnswered.notify_all();
    return TRUE;
}
