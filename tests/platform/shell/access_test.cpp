// SPDX-License-Identifier: MIT
// What keyboard and screen-reader users get from the window system: names and
// roles of controls, where the focus goes, the caret of a read-only field.
#include <QAccessible>
#include <QApplication>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

using testsupport::RunDialog;

const DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;

// Laid out like a device dialog whose labels come last in the template: one
// label left of its field, one above it, a "..." beside a field, and one
// field whose label comes right before it in the template.
enum { kNear = 10, kBelow = 11, kBrowse = 12, kGo = 13, kBar = 14, kStatus = 15, kAfter = 16 };
const DLGITEMTEMPLATEW kItems[] = {
    {WC_EDITW, L"10.0.0.7", kNear, kEdit | ES_READONLY, 0, 60, 6, 80, 14},
    {WC_EDITW, L"", kBelow, kEdit | WS_BORDER | ES_READONLY, 0, 6, 40, 110, 14},
    {WC_BUTTONW, L"...", kBrowse, kButton, 0, 120, 40, 20, 14},
    {WC_BUTTONW, L"Go", kGo, kButton, 0, 6, 60, 50, 14},
    {WC_STATICW, L"", kStatus, kLabel, 0, 6, 80, 130, 10},
    {PROGRESS_CLASSW, L"", kBar, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 6, 92, 130, 6},
    {WC_STATICW, L"Typed before:", IDC_STATIC_ID, kLabel, 0, 6, 130, 60, 8},
    {WC_EDITW, L"", kAfter, kEdit | WS_BORDER, 0, 6, 104, 60, 14},
    {WC_STATICW, L"Near:", IDC_STATIC_ID, kLabel, 0, 6, 9, 40, 8},
    {WC_STATICW, L"Further up:", IDC_STATIC_ID, kLabel, 0, 6, 14, 130, 8},
    {WC_STATICW, L"Below:", IDC_STATIC_ID, kLabel, 0, 6, 30, 130, 8},
};
const DLGTEMPLATEW kDialog = {
    WS_POPUP | WS_CAPTION | DS_SETFONT, 0,     0, 0, 150, 150, L"Access", 8, L"MS Shell Dlg",
    sizeof(kItems) / sizeof(kItems[0]), kItems};

std::atomic<HWND> s_dialog{nullptr};

BOOL Proc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG)
        s_dialog = dialog;
    return message == WM_INITDIALOG;
}

TEST(Accessibility, FieldsAreNamedByTheLabelBeforeThem) {
    RunDialog(&kDialog, Proc, [] {
        HWND d = uitest::WaitForDialog(L"Access");
        ASSERT_TRUE(d);
        SendDlgItemMessageW(d, kBar, PBM_SETPOS, 40, 0);
        struct Case {
            int id;
            QAccessible::Role role;
            const wchar_t* name;
        } cases[] = {
            // left on its row beats a longer label further up
            {kNear, QAccessible::EditableText, L"Near:"},
            {kBelow, QAccessible::EditableText, L"Below:"},
            // a wordless button says what it is for through its field's label
            {kBrowse, QAccessible::Button, L"Below: ..."},
            {kGo, QAccessible::Button, L"Go"},
            {kBar, QAccessible::ProgressBar, L"Progress"},
            // the static text right before it in the template comes first
            {kAfter, QAccessible::EditableText, L"Typed before:"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            uitest::AccessibleNode node = uitest::AccessibleOf(GetDlgItem(d, c.id));
            EXPECT_EQ(c.role, node.role);
            EXPECT_EQ(c.name, node.name);
        }
        EXPECT_EQ(L"40", uitest::AccessibleOf(GetDlgItem(d, kBar)).value);
        EXPECT_EQ(L"10.0.0.7", uitest::AccessibleOf(GetDlgItem(d, kNear)).value);
        EndDialog(d, 0);
    });
}

// A focused control that gets disabled hands the focus to the next tab stop
// that can take it, wrapping round, and to its dialog when there is none.
TEST(Focus, DisabledControlHandsFocusToTheNextTabStop) {
    RunDialog(&kDialog, Proc, [] {
        HWND d = uitest::WaitForDialog(L"Access");
        ASSERT_TRUE(d);
        HWND go = GetDlgItem(d, kGo), after = GetDlgItem(d, kAfter), near = GetDlgItem(d, kNear);
        SetFocus(go);
        EnableWindow(go, FALSE);
        EXPECT_TRUE(uitest::HasFocus(after)) << "the next enabled tab stop";

        EnableWindow(near, FALSE);
        EnableWindow(GetDlgItem(d, kBelow), FALSE);
        EnableWindow(GetDlgItem(d, kBrowse), FALSE);
        EnableWindow(after, FALSE);
        EXPECT_EQ(d, GetFocus()) << "no control left: the dialog keeps it";

        EnableWindow(near, TRUE);
        EnableWindow(GetDlgItem(d, kBrowse), TRUE);
        EnableWindow(after, TRUE);
        SetFocus(after);
        EnableWindow(after, FALSE);
        EXPECT_TRUE(uitest::HasFocus(GetDlgItem(d, kBrowse)))
            << "wraps round, past the read-only fields";
        EndDialog(d, 0);
    });
}

// A read-only field is never where the focus lands by itself: a field that
// turns read-only with the focus hands it on, and Tab passes it by; a click
// or the program still puts the focus there. Editable again, it takes both.
TEST(Focus, ReadOnlyFieldIsPassedBy) {
    RunDialog(&kDialog, Proc, [] {
        HWND d = uitest::WaitForDialog(L"Access");
        ASSERT_TRUE(d);
        HWND after = GetDlgItem(d, kAfter), go = GetDlgItem(d, kGo);
        SetFocus(after);
        ASSERT_TRUE(uitest::HasFocus(after));
        EXPECT_TRUE(SendMessageW(after, EM_SETREADONLY, TRUE, 0));
        EXPECT_FALSE(uitest::HasFocus(after)) << "the field kept the focus";
        EXPECT_TRUE(uitest::HasFocus(GetDlgItem(d, kBrowse)))
            << "wraps round, past the read-only fields";
        SetFocus(go);
        ASSERT_TRUE(uitest::PressKey(uitest::kKeyTab));
        EXPECT_TRUE(uitest::HasFocus(GetDlgItem(d, kBrowse))) << "Tab passes the fields by";
        SetFocus(after);
        EXPECT_TRUE(uitest::HasFocus(after)) << "the program still puts it there";

        SendMessageW(after, EM_SETREADONLY, FALSE, 0);
        SetFocus(go);
        ASSERT_TRUE(uitest::PressKey(uitest::kKeyTab));
        EXPECT_TRUE(uitest::HasFocus(after)) << "editable again, Tab reaches it";
        EndDialog(d, 0);
    });
}

// A focused read-only field draws a caret as an editable one does: the
// borderless field looks different with the focus than without it.
TEST(Focus, ReadOnlyFieldShowsItsCaret) {
    testsupport::EnsureApplication();
    QApplication::setCursorFlashTime(0); // a steady caret: what a grab sees does not blink
    RunDialog(&kDialog, Proc, [] {
        HWND d = uitest::WaitForDialog(L"Access");
        ASSERT_TRUE(d);
        HWND field = GetDlgItem(d, kNear);
        auto grab = [field] {
            int w = 0, h = 0;
            return uitest::ControlPixels(field, &w, &h);
        };
        SetFocus(GetDlgItem(d, kGo));
        std::vector<unsigned> without = grab();
        SetFocus(field);
        ASSERT_TRUE(uitest::HasFocus(field));
        EXPECT_TRUE(uitest::AccessibleOf(field).focused);
        std::vector<unsigned> with = grab();
        ASSERT_FALSE(without.empty());
        ASSERT_EQ(without.size(), with.size());
        EXPECT_NE(without, with) << "no caret drawn in the focused read-only field";
        // The caret is the only change: a handful of pixels, not a frame.
        size_t changed = 0;
        for (size_t i = 0; i < with.size(); ++i)
            changed += with[i] != without[i];
        int w = 0, h = 0;
        uitest::ControlPixels(field, &w, &h);
        EXPECT_LE(changed, (size_t)(2 * h));
        EndDialog(d, 0);
    });
}

} // namespace
