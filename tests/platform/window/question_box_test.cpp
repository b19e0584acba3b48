// SPDX-License-Identifier: MIT
// Question boxes: two buttons of the caller's words, answered by a button, a
// key, another thread, or not at all within the caller's time.
#include <gtest/gtest.h>
#include <thread>

#include "tests/support/test_support.h"

namespace {

// Every test runs on this dialog, which has no controls of its own: RunDialog shows it, the lambda
// finds it by the title "Owner", opens boxes owned by it and ends it with EndDialog. The title
// here and the one given to WaitForDialog must stay the same.
const DLGTEMPLATEW kOwner = {
    WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 100, 60, L"Owner", 8, L"MS Shell Dlg", 0, nullptr};

// FALSE for every message leaves them all to the standard handling, so no answer in these tests
// comes from the owner.
BOOL OwnerProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// A request that is valid as it stands; the malformed cases start from it and spoil one field
// each. ShownBox waits for this caption, so the two have to change together.
QUESTIONBOXW Question(HWND owner) {
    QUESTIONBOXW q = {};
    q.cbSize = sizeof q;
    q.hwndOwner = owner;
    q.pszText = L"beta wants to send x.txt (5 bytes).";
    q.pszCaption = L"Receive file?";
    q.pszYes = L"Accept";
    q.pszNo = L"Decline";
    return q;
}

// The box of the question, once it shows.
uitest::MessageBoxInfo ShownBox() {
    // A wait that fails is recorded, but the test goes on with whatever the structure holds.
    uitest::MessageBoxInfo box;
    EXPECT_TRUE(uitest::WaitForMessageBox(&box, L"Receive file?"));
    return box;
}

// Polls instead of looking once, so a box that leaves the screen a little after its answer still
// counts as closed.
bool NoBoxOpen() {
    return uitest::WaitUntil([] { return uitest::OpenMessageBoxes().empty(); });
}

TEST(QuestionBox, ShowsTheQuestionAndItsTwoAnswers) {
    testsupport::RunDialog(&kOwner, OwnerProc, [] {
        HWND owner = uitest::WaitForDialog(L"Owner");
        ASSERT_TRUE(owner);
        QUESTIONBOXW q = Question(owner);
        HQUESTIONBOX h = OpenQuestionBoxW(&q);
        ASSERT_TRUE(h);
        uitest::MessageBoxInfo box = ShownBox();
        EXPECT_EQ(box.text, L"beta wants to send x.txt (5 bytes).");
        EXPECT_EQ(box.owner, owner);
        // No button has index -1, so the 0 expected below must have been written by the call.
        int defaultIndex = -1;
        EXPECT_EQ(uitest::MessageBoxButtons(box.id, &defaultIndex),
                  (std::vector<std::wstring>{L"Accept", L"Decline"}));
        EXPECT_EQ(defaultIndex, 0);
        // No answer yet: the caller's wait runs out and the box stays.
        EXPECT_EQ(WaitQuestionBox(h, 50), MB_TIMEDOUT);
        EXPECT_EQ(uitest::OpenMessageBoxes().size(), 1u);
        EXPECT_TRUE(CloseQuestionBox(h));
        EXPECT_TRUE(NoBoxOpen());
        // The handle is gone for good.
        EXPECT_EQ(WaitQuestionBox(h, 0), 0);
        // A closed handle differs from an unanswered one: its wait gives 0, not MB_TIMEDOUT, and
        // answering or closing it again fails.
        EXPECT_FALSE(AnswerQuestionBox(h, IDYES));
        EXPECT_FALSE(CloseQuestionBox(h));
        EndDialog(owner, 0);
    });
}

TEST(QuestionBox, AnsweredByButtonsAndKeys) {
    // A null button selects the key: the Decline row presses a label and ignores its key of 0,
    // while the Escape row sends VK_ESCAPE.
    struct Case {
        const char* what;
        const wchar_t* button; // pressed by its label, or
        int key;               // a key
        int answer;
    } cases[] = {
        {"Accept", L"Accept", 0, IDYES},
        {"Decline", L"Decline", 0, IDNO},
        {"Escape", nullptr, VK_ESCAPE, IDNO},
        {"Enter presses the default", nullptr, VK_RETURN, IDYES},
        {"F1, the left button", nullptr, uitest::kKeyF1, IDYES},
        {"F2, the right button", nullptr, uitest::kKeyF2, IDNO},
    };
    testsupport::RunDialog(&kOwner, OwnerProc, [&] {
        HWND owner = uitest::WaitForDialog(L"Owner");
        ASSERT_TRUE(owner);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // An answer is final, so each row needs a box of its own.
            QUESTIONBOXW q = Question(owner);
            HQUESTIONBOX h = OpenQuestionBoxW(&q);
            ASSERT_TRUE(h);
            uitest::MessageBoxInfo box = ShownBox();
            if (c.button)
                ASSERT_TRUE(uitest::PressMessageBoxButton(box.id, c.button));
            else
                ASSERT_TRUE(uitest::PressMessageBoxKey(box.id, c.key));
            EXPECT_EQ(WaitQuestionBox(h, 10000), c.answer);
            EXPECT_TRUE(NoBoxOpen());
            // The first answer stands.
            EXPECT_FALSE(AnswerQuestionBox(h, c.answer == IDYES ? IDNO : IDYES));
            // The answer outlives the box on screen until the handle is closed. In the Decline row
            // the late IDYES is refused, and a wait of 0 still gives IDNO.
            EXPECT_EQ(WaitQuestionBox(h, 0), c.answer);
            EXPECT_TRUE(CloseQuestionBox(h));
        }
        EndDialog(owner, 0);
    });
}

// The desktop's notification answers from a thread of its own.
TEST(QuestionBox, AnsweredFromAnotherThreadClosesTheBox) {
    testsupport::RunDialog(&kOwner, OwnerProc, [] {
        HWND owner = uitest::WaitForDialog(L"Owner");
        ASSERT_TRUE(owner);
        QUESTIONBOXW q = Question(owner);
        HQUESTIONBOX h = OpenQuestionBoxW(&q);
        ASSERT_TRUE(h);
        ShownBox();
        // The refused IDOK leaves the question open, so the IDNO below can still be the first
        // answer.
        EXPECT_FALSE(AnswerQuestionBox(h, IDOK)) << "only the two answers";
        BOOL answered = FALSE;
        std::thread other([&] { answered = AnswerQuestionBox(h, IDNO); });
        // The join has to come before `answered` is read, as the other thread writes it without a
        // lock.
        other.join();
        EXPECT_TRUE(answered);
        EXPECT_EQ(WaitQuestionBox(h, 10000), IDNO);
        EXPECT_TRUE(NoBoxOpen());
        EXPECT_TRUE(CloseQuestionBox(h));
        EndDialog(owner, 0);
    });
}

TEST(QuestionBox, MalformedRequestsOpenNothing) {
    testsupport::RunDialog(&kOwner, OwnerProc, [] {
        HWND owner = uitest::WaitForDialog(L"Owner");
        ASSERT_TRUE(owner);
        // Each copy has a single defect, so a refusal can only be due to that field.
        QUESTIONBOXW noSize = Question(owner), noAnswer = Question(owner);
        noSize.cbSize = 0;
        noAnswer.pszNo = nullptr;
        EXPECT_FALSE(OpenQuestionBoxW(nullptr));
        EXPECT_FALSE(OpenQuestionBoxW(&noSize));
        EXPECT_FALSE(OpenQuestionBoxW(&noAnswer));
        EXPECT_TRUE(uitest::OpenMessageBoxes().empty());
        EndDialog(owner, 0);
    });
}

} // namespace
