// SPDX-License-Identifier: MIT
// The nearby-computers chooser through the real window, over the testing
// library's stand-in browse feed: filling as copies appear, go and are
// renamed, this computer's copy left out, the note while nothing is shown,
// and what Ok and Cancel leave behind.
#include <QAccessible>
#include <QListWidget>
#include <QStyle>
#include <QTest>
#include <cstdlib>

#include "platform/reg/registry.h"
#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_object.h"
#include "shared/saved_setting.h"
#include "tests/support/main_window.h"

namespace {

using Texts = std::vector<std::wstring>;

// Reads the rows with list box messages, in the order shown. Should the count fail, LB_ERR is
// negative, the loop does not run and the result is empty.
Texts Entries(HWND chooser) {
    Texts entries;
    LRESULT count = SendDlgItemMessageW(chooser, IDC_NEARBY_LIST, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendDlgItemMessageW(chooser, IDC_NEARBY_LIST, LB_GETTEXTLEN, i, 0);
        std::wstring text(length > 0 ? (size_t)length + 1 : 1, L'\0');
        SendDlgItemMessageW(chooser, IDC_NEARBY_LIST, LB_GETTEXT, i, (LPARAM)text.data());
        // Drops the null again; with it in the string no comparison with a literal would hold.
        text.resize(length > 0 ? (size_t)length : 0);
        entries.push_back(text);
    }
    return entries;
}

// The selected row's text, or "(none)". The index and the rows are fetched by separate messages,
// so the index is checked against the rows actually read before it is used.
std::wstring Selected(HWND chooser) {
    LRESULT selected = SendDlgItemMessageW(chooser, IDC_NEARBY_LIST, LB_GETCURSEL, 0, 0);
    Texts entries = Entries(chooser);
    return selected == LB_ERR || (size_t)selected >= entries.size() ? L"(none)" : entries[selected];
}

// Widgets belong to the UI thread, so the question is asked there; the answer comes back through a
// captured local, which needs RunOnUiThread to return only after the lambda has run. A control
// without a window object or widget counts as not shown.
bool Shown(HWND control) {
    bool shown = false;
    RunOnUiThread([&] {
        WindowObject* w = WindowOnUiThread(control);
        shown = w && w->widget() && w->widget()->isVisible();
    });
    return shown;
}

// What stands in the chooser: the list's entries, or the note's text.
struct Look {
    Texts entries;
    std::wstring note; // empty while the list is shown
    // Compares entries and note together, so a list with the right rows still differs when a note
    // is expected too.
    bool operator==(const Look&) const = default;
};

Look LookOf(HWND chooser) {
    HWND list = GetDlgItem(chooser, IDC_NEARBY_LIST);
    HWND note = GetDlgItem(chooser, IDC_NEARBY_NOTE);
    Look look;
    // Exactly one of the two may be visible. Any other state gets a text that no test expects, so
    // it fails instead of passing for an empty list.
    if (Shown(list) && !Shown(note))
        look.entries = Entries(chooser);
    else if (Shown(note) && !Shown(list))
        look.note = uitest::WidgetText(note);
    else
        look.note = L"(list and note both shown or both hidden)";
    return look;
}

// Lets googletest print a Look in a failure message. Characters are narrowed one by one, which
// keeps ASCII names and addresses readable.
std::ostream& operator<<(std::ostream& out, const Look& look) {
    for (const std::wstring& e : look.entries)
        out << "[" << std::string(e.begin(), e.end()) << "] ";
    return out << "note: " << std::string(look.note.begin(), look.note.end());
}

// Polls for up to 3000 ms, as a change in the feed may take a moment to reach the window. The
// wait's own result is not used: the comparison after it reports the failure and prints both
// looks.
void ExpectLook(HWND chooser, const Look& expected) {
    uitest::WaitUntil([&] { return LookOf(chooser) == expected; }, 3000);
    EXPECT_EQ(LookOf(chooser), expected);
}

// Picks a row by its whole text as the list gives it, address included. It does not wait for the
// row to appear, so callers first wait until the list is filled. A failed ASSERT leaves only this
// function, not the test that called it.
void Select(HWND chooser, const std::wstring& entry) {
    Texts entries = Entries(chooser);
    auto at = std::find(entries.begin(), entries.end(), entry);
    ASSERT_NE(at, entries.end()) << "no entry " << std::string(entry.begin(), entry.end());
    SendDlgItemMessageW(chooser, IDC_NEARBY_LIST, LB_SETCURSEL, at - entries.begin(), 0);
}

// The address saved in the registry. "(no key)" and "(none)" keep apart a settings key that was
// never created and a key without this value; CancelChangesNothing relies on the first.
std::wstring StoredRecipient() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return L"(no key)";
    WCHAR stored[64] = {};
    // In bytes, not characters, as RegQueryValueExW counts. The buffer starts zeroed, so a shorter
    // value ends properly even if stored without its null.
    DWORD size = sizeof stored;
    LONG result = RegQueryValueExW(key, L"IP", nullptr, nullptr, (LPBYTE)stored, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? std::wstring(stored) : L"(none)";
}

// The tests compare these texts whole, so a change to the chooser's wording has to be made here as
// well.
const wchar_t kTitle[] = L"Nearby computers";
const wchar_t kLooking[] = L"Looking for nearby computers...";
const wchar_t kNoDaemon[] = L"Nearby computers cannot be found: the Avahi service is not running. "
                            L"Type the address instead.";
const wchar_t kNoAnswer[] =
    L"No nearby computer has answered. The other computer must run Zaprel on the same network, "
    L"and firewalls must let in TCP port 2904 and multicast DNS (UDP port 5353). You can also "
    L"type its address.";

class NearbyChooserTest : public ProgramTest {
  public:
    // The feed is reset after the base set-up and before the test body, so that the copies and the
    // state one test sets do not carry over into the next.
    void SetUp() override {
        ProgramTest::SetUp();
        nearbytest::Reset();
    }
};

TEST_F(NearbyChooserTest, OpensFromTheMenuInTheChoosersStyle) {
    RunProgram([] {
        ASSERT_TRUE(uitest::TriggerMenuItem(g_hCommandMenu, IDM_NEARBY));
        HWND chooser = uitest::WaitForDialog(kTitle);
        ASSERT_TRUE(chooser);
        EXPECT_EQ(uitest::ScreenTitle(), kTitle);
        // This order gives the numbers used with PressSoftKey throughout: 0 is Cancel, 1 is Ok.
        EXPECT_EQ(uitest::SoftKeys(), (Texts{L"Cancel", L"Ok"}));
        EXPECT_TRUE(uitest::DoneButtonShown());
        EXPECT_FALSE(uitest::InputPanelButtonShown());
        EXPECT_EQ(nearbytest::BrowsedType(), L"_zaprel._tcp");
        // One browse while the chooser is open and none after it closes: a browse left running
        // would show as a count above 0 at the end of the test.
        EXPECT_EQ(nearbytest::OpenBrowses(), 1);
        ExpectLook(chooser, {{}, kLooking});
        // Fills the dialog area, as the other choosers do.
        uitest::Rect area = uitest::DialogRect(chooser);
        uitest::Rect list = uitest::ControlRect(GetDlgItem(chooser, IDC_NEARBY_LIST));
        // Four pixels less than the dialog area each way. Only the size is compared here, not the
        // position.
        EXPECT_EQ(list.width, area.width - 4);
        EXPECT_EQ(list.height, area.height - 4);

        // Ok with nothing to choose does nothing; Cancel ends the browse.
        EXPECT_TRUE(uitest::PressSoftKey(1));
        EXPECT_EQ(uitest::ActiveDialog(), chooser);
        EXPECT_TRUE(uitest::PressSoftKey(0));
        ASSERT_TRUE(BackAtMainWindow());
        EXPECT_EQ(nearbytest::OpenBrowses(), 0);
    });
}

TEST_F(NearbyChooserTest, FollowsCopiesAsTheyAppearGoAndAreRenamed) {
    RunProgram([] {
        HWND chooser = OpenChooser(IDM_NEARBY, kTitle);
        ASSERT_TRUE(chooser);
        // One change to the feed and what must stand in the chooser after it. The steps build on
        // each other: when Beta is sorted in above delta, the selected row moves from index 0 to
        // 1, and comparing the selection by text shows that it followed the computer and not the
        // index.
        struct Step {
            const char* what;
            std::function<void()> change;
            Look look;
            std::wstring selected;
        } steps[] = {
            {"this computer's own copy is left out",
             [] { nearbytest::Appear(L"alpha", L"198.18.0.1", true); },
             {{}, kLooking},
             L"(none)"},
            {"the first other copy",
             [] { nearbytest::Appear(L"delta", L"198.18.0.4"); },
             {{L"delta (198.18.0.4)"}, L""},
             L"delta (198.18.0.4)"},
            {"sorted by name; the selection stays",
             [] { nearbytest::Appear(L"Beta", L"198.18.0.2"); },
             {{L"Beta (198.18.0.2)", L"delta (198.18.0.4)"}, L""},
             L"delta (198.18.0.4)"},
            {"a rename keeps the selection on that computer",
             [] { nearbytest::Rename(L"delta", L"delta #2"); },
             {{L"Beta (198.18.0.2)", L"delta #2 (198.18.0.4)"}, L""},
             L"delta #2 (198.18.0.4)"},
            {"the selected copy goes",
             [] { nearbytest::Vanish(L"delta #2", L"198.18.0.4"); },
             {{L"Beta (198.18.0.2)"}, L""},
             L"Beta (198.18.0.2)"},
            {"the last other copy goes: the note is back",
             [] { nearbytest::Vanish(L"Beta", L"198.18.0.2"); },
             {{}, kLooking},
             L"(none)"},
            {"nothing answered for a few seconds",
             [] { nearbytest::SetState(NEARBY_SEARCHED); },
             {{}, kNoAnswer},
             L"(none)"},
            {"a copy answers late",
             [] { nearbytest::Appear(L"gamma", L"198.18.0.3"); },
             {{L"gamma (198.18.0.3)"}, L""},
             L"gamma (198.18.0.3)"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.change();
            ExpectLook(chooser, step.look);
            // Read once, without a further wait: by the time the rows are right, the selection
            // must be too.
            EXPECT_EQ(Selected(chooser), step.selected);
        }
        // The list has the keys again once it is back in the note's place.
        EXPECT_TRUE(uitest::HasFocus(GetDlgItem(chooser, IDC_NEARBY_LIST)));
        EXPECT_TRUE(uitest::PressSoftKey(0));
        ASSERT_TRUE(BackAtMainWindow());
    });
}

// The state is set before the chooser opens, so the note has to come from the state found at
// opening and not from a later change. The test above covers a change while it is open.
TEST_F(NearbyChooserTest, SaysWhyNothingIsFound) {
    struct Case {
        DWORD state;
        const wchar_t* note;
    } cases[] = {
        {NEARBY_STARTING, kLooking},
        {NEARBY_SEARCHING, kLooking},
        {NEARBY_NO_SERVICE, kNoDaemon},
        {NEARBY_SEARCHED, kNoAnswer},
    };
    RunProgram([&] {
        // Only this computer's copy is there: nothing to show either.
        nearbytest::Appear(L"alpha", L"198.18.0.1", true);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.state);
            nearbytest::SetState(c.state);
            HWND chooser = OpenChooser(IDM_NEARBY, kTitle);
            ASSERT_TRUE(chooser);
            ExpectLook(chooser, {{}, c.note});
            // A screen reader reads the note where the list would be.
            uitest::AccessibleNode node =
                uitest::AccessibleOf(GetDlgItem(chooser, IDC_NEARBY_NOTE));
            EXPECT_NE(node.role, 0);
            // The text may be exposed as the node's name or as its value; either one is enough.
            EXPECT_TRUE(node.name == c.note || node.value == c.note);
            EXPECT_TRUE(uitest::PressSoftKey(0));
            ASSERT_TRUE(BackAtMainWindow());
        }
    });
}

// The ways a user takes the selected computer.
enum class Take { OkKey, F2Key, TitleOk, EnterKey, DoubleClick };

// Acts on the row already selected and returns without waiting for the chooser to close; the
// caller checks that with BackAtMainWindow.
void TakeSelection(HWND chooser, Take how) {
    switch (how) {
    case Take::OkKey:
        EXPECT_TRUE(uitest::PressSoftKey(1));
        break;
    case Take::F2Key:
        EXPECT_TRUE(uitest::PressKey(uitest::kKeyF2));
        break;
    case Take::TitleOk:
        EXPECT_TRUE(uitest::PressDoneButton());
        break;
    case Take::EnterKey:
        // Return goes to the control that has the focus, so the list is given it first.
        SetFocus(GetDlgItem(chooser, IDC_NEARBY_LIST));
        EXPECT_TRUE(uitest::PressKey(VK_RETURN));
        break;
    case Take::DoubleClick:
        RunOnUiThread([&] {
            auto* list = static_cast<QListWidget*>(
                WindowOnUiThread(GetDlgItem(chooser, IDC_NEARBY_LIST))->widget());
            // Mouse events for a list go to its viewport, and visualItemRect is in the viewport's
            // coordinates. There must be a current item, so a row has to be selected before this.
            QPoint at = list->visualItemRect(list->currentItem()).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        });
        break;
    }
}

TEST_F(NearbyChooserTest, TakingAComputerFillsTheRecipientAndTheSetting) {
    RunProgram([] {
        nearbytest::Appear(L"beta", L"198.18.0.2");
        nearbytest::Appear(L"gamma", L"198.18.0.3");
        nearbytest::Appear(L"delta", L"198.18.0.4");
        nearbytest::Appear(L"(odd) name", L"198.18.0.5");
        struct Pick {
            Take how;
            std::wstring entry, address;
        } picks[] = {
            {Take::OkKey, L"gamma (198.18.0.3)", L"198.18.0.3"},
            {Take::F2Key, L"beta (198.18.0.2)", L"198.18.0.2"},
            {Take::TitleOk, L"delta (198.18.0.4)", L"198.18.0.4"},
            {Take::EnterKey, L"(odd) name (198.18.0.5)", L"198.18.0.5"},
            {Take::DoubleClick, L"gamma (198.18.0.3)", L"198.18.0.3"},
        };
        for (const Pick& pick : picks) {
            SCOPED_TRACE(std::string(pick.entry.begin(), pick.entry.end()));
            HWND chooser = OpenChooser(IDM_NEARBY, kTitle);
            ASSERT_TRUE(chooser);
            // Select does not wait, so all four copies must be listed before it is called.
            ASSERT_TRUE(uitest::WaitUntil([&] { return Entries(chooser).size() == 4; }));
            Select(chooser, pick.entry);
            TakeSelection(chooser, pick.how);
            ASSERT_TRUE(BackAtMainWindow());
            // The recipient is checked in the window's text, in the widget on screen and in the
            // registry, as these could differ.
            EXPECT_EQ(MainText(IDC_RECIPIENT_IP), pick.address);
            EXPECT_EQ(uitest::WidgetText(GetDlgItem(g_hMainDlg, IDC_RECIPIENT_IP)), pick.address);
            EXPECT_EQ(StoredRecipient(), pick.address);
            EXPECT_EQ(nearbytest::OpenBrowses(), 0);
        }
    });
}

TEST_F(NearbyChooserTest, CancelChangesNothing) {
    RunProgram([] {
        nearbytest::Appear(L"beta", L"198.18.0.2");
        // A text unlike any announced address, so that a chooser which filled the field in spite
        // of Cancel is noticed.
        SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_RECIPIENT_IP), L"host.example");
        // The Cancel soft key, F1 (the left soft key) and Escape (the Back key).
        for (int key : {0, 1, 2}) {
            HWND chooser = OpenChooser(IDM_NEARBY, kTitle);
            ASSERT_TRUE(chooser);
            ExpectLook(chooser, {{L"beta (198.18.0.2)"}, L""});
            if (key == 0)
                EXPECT_TRUE(uitest::PressSoftKey(0));
            else
                EXPECT_TRUE(uitest::PressKey(key == 1 ? uitest::kKeyF1 : VK_ESCAPE));
            ASSERT_TRUE(BackAtMainWindow());
            EXPECT_EQ(MainText(IDC_RECIPIENT_IP), L"host.example");
            // Stricter than a missing value: cancelling must not even create the settings key.
            EXPECT_EQ(StoredRecipient(), L"(no key)");
            EXPECT_EQ(nearbytest::OpenBrowses(), 0);
        }
    });
}

// A row as the list draws it, and what it tells besides.
struct Row {
    std::wstring text, toolTip, accessibleName;
    bool fits = false; // the text fits the row's width in the list's font
};

// Reads the widget itself, since tooltips, accessible names and drawn widths cannot be had through
// list box messages. Everything is copied into plain strings on the UI thread, so the caller may
// use the rows afterwards.
std::vector<Row> Rows(HWND chooser) {
    std::vector<Row> rows;
    RunOnUiThread([&] {
        auto* list = static_cast<QListWidget*>(
            WindowOnUiThread(GetDlgItem(chooser, IDC_NEARBY_LIST))->widget());
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(list);
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list);
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            Row row;
            row.text = item->text().toStdWString();
            row.toolTip = item->toolTip().toStdWString();
            QAccessibleInterface* child = access ? access->child(i) : nullptr;
            row.accessibleName = child ? child->text(QAccessible::Name).toStdWString() : L"";
            // Qt's item drawing keeps the focus frame margin plus one pixel free on both sides of
            // the text. With a margin of 2, a row 200 pixels wide leaves 200 - 2 * 3 = 194 for the
            // text.
            const int room = list->visualItemRect(item).width() - 2 * (margin + 1);
            row.fits = list->fontMetrics().horizontalAdvance(item->text()) <= room;
            rows.push_back(row);
        }
    });
    return rows;
}

// A long or hostile announced name never hides the address: at the normal
// size and at twice the scale, the name is shortened with "…" so that the
// whole row fits, its control and direction characters are shown as "_",
// and the whole text is the row's tooltip and its name to assistive
// technology. The parameter: the scale factor.
class NearbyRowTest : public NearbyChooserTest, public testing::WithParamInterface<const char*> {
  public:
    void SetUp() override {
        // Before the application exists: it reads the scale once.
        setenv("QT_SCALE_FACTOR", GetParam(), 1);
        NearbyChooserTest::SetUp();
    }
};

TEST_P(NearbyRowTest, AddressIsAlwaysInView) {
    // Names of the most an announcement carries: 63 bytes.
    const std::wstring longName =
        L"DESKTOP-7F3K2LQ-IN-THE-BACK-OFFICE-UPSTAIRS-NEXT-TO-THE-PRINTER";
    // 4 + 49 + 10 = 63 characters: the spaces could push the real address out of view and leave
    // the one in the name to be read in its place.
    const std::wstring padded = L"evil" + std::wstring(49, L' ') + L"(10.0.0.1)";
    const std::wstring reversed = L"x\u202e(1.0.0.01)";
    RunProgram([&] {
        nearbytest::Appear(longName, L"198.18.0.7");
        nearbytest::Appear(padded, L"198.18.0.8");
        nearbytest::Appear(reversed, L"198.18.0.9");
        nearbytest::Appear(L"b", L"198.18.0.2");
        HWND chooser = OpenChooser(IDM_NEARBY, kTitle);
        ASSERT_TRUE(chooser);
        ASSERT_TRUE(uitest::WaitUntil([&] { return Rows(chooser).size() == 4; }));
        struct Case {
            std::wstring name, address; // the name as shown: "_" for what could deceive
            // False allows both outcomes, as whether the padded name fits depends on the font and
            // the scale.
            bool mustShorten;
        } cases[] = {
            {L"b", L"198.18.0.2", false},
            {longName, L"198.18.0.7", true},
            {padded, L"198.18.0.8", false},
            {L"x_(1.0.0.01)", L"198.18.0.9", false},
        };
        std::vector<Row> rows = Rows(chooser);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.address.begin(), c.address.end()));
            const std::wstring end = L" (" + c.address + L")";
            const std::wstring full = c.name + end;
            // Found by tooltip, which holds the whole text; the row's own text may be shortened.
            auto at = std::find_if(rows.begin(), rows.end(),
                                   [&](const Row& r) { return r.toolTip == full; });
            ASSERT_NE(at, rows.end());
            EXPECT_EQ(at->accessibleName, full);
            EXPECT_TRUE(at->fits);
            // Keeps the subtractions below from wrapping around when a row is shorter than its
            // address part.
            ASSERT_GE(at->text.size(), end.size());
            EXPECT_EQ(at->text.substr(at->text.size() - end.size()), end) << "the address is cut";
            const std::wstring shown = at->text.substr(0, at->text.size() - end.size());
            if (shown != c.name) {
                // The start of the name, then "…".
                ASSERT_FALSE(shown.empty());
                EXPECT_EQ(shown.back(), L'\u2026');
                // rfind with position 0 looks only at the start, so 0 means that what stands
                // before the "…" begins the name: "DESK…" is checked as "DESK".
                EXPECT_EQ(c.name.rfind(shown.substr(0, shown.size() - 1), 0), 0u);
            }
            EXPECT_TRUE(!c.mustShorten || shown != c.name) << "the long name was not shortened";
        }
        // Taking a shortened row still takes its computer.
        auto shortened = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
            return r.toolTip == longName + L" (198.18.0.7)";
        });
        ASSERT_NE(shortened, rows.end());
        // Select compares with the rows as the list shows them, so it needs the shortened text and
        // not the tooltip.
        Select(chooser, shortened->text);
        TakeSelection(chooser, Take::OkKey);
        ASSERT_TRUE(BackAtMainWindow());
        EXPECT_EQ(MainText(IDC_RECIPIENT_IP), L"198.18.0.7");
    });
}

INSTANTIATE_TEST_SUITE_P(Scales, NearbyRowTest, testing::Values("1", "2"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Names the runs Scale1 and Scale2; googletest accepts only letters,
                             // digits and underscores here. Only the TEST_P above runs once for
                             // each scale, the TEST_F tests of the base class do not.
                             return std::string("Scale") + info.param;
                         });

} // namespace
