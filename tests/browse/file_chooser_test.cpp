// SPDX-License-Identifier: MIT
// The file chooser through the real window: listing, walking, picking,
// cancelling, where it starts, and paths that would not fit.
#include <QListWidget>
#include <QTest>
#include <cwchar>

#include "app/settings.h"
#include "browse/browse_path.h"
#include "browse/file_chooser.h"
#include "platform/reg/registry.h"
#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_object.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/main_window.h"

namespace {

// An entry longer than MAX_PATH is kept as an empty string rather than dropped. Positions in the
// result therefore equal those in the list box, which SelectedEntry and Select rely on.
std::vector<std::wstring> Entries(HWND chooser) {
    std::vector<std::wstring> entries;
    LRESULT count = SendDlgItemMessageW(chooser, IDC_FILE_LIST, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXT takes no buffer size, so the length is asked for first. The extra element is
        // for the terminator.
        WCHAR text[MAX_PATH + 1] = {};
        if (SendDlgItemMessageW(chooser, IDC_FILE_LIST, LB_GETTEXTLEN, i, 0) <= MAX_PATH)
            SendDlgItemMessageW(chooser, IDC_FILE_LIST, LB_GETTEXT, i, (LPARAM)text);
        entries.push_back(text);
    }
    return entries;
}

std::wstring SelectedEntry(HWND chooser) {
    LRESULT selected = SendDlgItemMessageW(chooser, IDC_FILE_LIST, LB_GETCURSEL, 0, 0);
    // LB_ERR is negative and must be caught before the value is used as an index.
    if (selected == LB_ERR)
        return L"(none)";
    return Entries(chooser)[selected];
}

// Only moves the selection and does not act on it. The entries are looked up once without waiting,
// so the list must already be filled. An unknown name is reported as a failure and leaves the
// selection alone.
void Select(HWND chooser, const std::wstring& entry) {
    std::vector<std::wstring> entries = Entries(chooser);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == entry) {
            SendDlgItemMessageW(chooser, IDC_FILE_LIST, LB_SETCURSEL, i, 0);
            return;
        }
    }
    ADD_FAILURE() << "no entry " << std::string(entry.begin(), entry.end());
}

// The UI thread owns g_szBrowsePath while the program runs, so the text is copied there and the
// copy is returned.
std::wstring BrowsePath() {
    std::wstring path;
    RunOnUiThread([&] { path = g_szBrowsePath; });
    return path;
}

// The path must fit g_szBrowsePath together with its terminator. Set before the chooser opens, it
// decides where the listing starts.
void SetBrowsePath(const std::wstring& path) {
    RunOnUiThread([&] { wcscpy(g_szBrowsePath, path.c_str()); });
}

// Waits until the listing is `expected` (the chooser may still be refilling).
void ExpectListing(HWND chooser, const std::vector<std::wstring>& expected) {
    // The result of waiting is not used: after a timeout the comparison below fails and prints the
    // entries actually found.
    uitest::WaitUntil([&] { return Entries(chooser) == expected; });
    EXPECT_EQ(Entries(chooser), expected);
}

// The ways a user acts on the selected entry.
enum class Act { OkKey, TitleOk, EnterKey, DoubleClick };

// Sends the action and does not wait for its effect, so callers follow it with ExpectListing or
// BackAtMainWindow.
void ActOnSelection(HWND chooser, Act how) {
    switch (how) {
    case Act::OkKey:
        EXPECT_TRUE(uitest::PressSoftKey(1));
        break;
    case Act::TitleOk:
        EXPECT_TRUE(uitest::PressDoneButton());
        break;
    case Act::EnterKey:
        // Enter reaches the window that has the focus, so the list is given it first.
        SetFocus(GetDlgItem(chooser, IDC_FILE_LIST));
        EXPECT_TRUE(uitest::PressKey(VK_RETURN));
        break;
    case Act::DoubleClick:
        RunOnUiThread([&] {
            auto* list = static_cast<QListWidget*>(
                WindowOnUiThread(GetDlgItem(chooser, IDC_FILE_LIST))->widget());
            // The position comes from the current item, so an entry must have been selected
            // before. It is in viewport coordinates, which is why the clicks go to the viewport.
            QPoint at = list->visualItemRect(list->currentItem()).center();
            // A real double-click: press, release, then the second press.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        });
        break;
    }
}

// A directory with a bit of everything, its device path in `dir`.
struct ListingFixture {
    // Must stay declared before dir, whose initializer calls it. Members are initialized in the
    // order of their declaration.
    FixtureTree tree;
    std::wstring dir = tree.Device();
    ListingFixture() {
        tree.File("b.txt");
        tree.File("A.txt");
        // Names that begin with a dot, as a file here and as a directory next, check that they are
        // listed and not confused with "..".
        tree.File(".x");
        tree.Dir(".hidden");
        tree.Dir("sub/deeper");
        tree.File("sub/deeper/f.bin");
        tree.File("sub/s.txt");
        tree.Dir("empty");
    }
};

class FileChooserTest : public ProgramTest {};

// No starting directory is set here, so the chooser opens in the root. Directories are listed with
// a leading backslash, which is why the host's tmp appears as "\tmp".
TEST_F(FileChooserTest, ListsTheRootWithoutParentEntry) {
    RunProgram([] {
        HWND chooser = OpenChooser(IDM_SELECT_FILE, L"Choose file");
        ASSERT_TRUE(chooser);
        std::vector<std::wstring> entries = Entries(chooser);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), L".."), 0);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), L"\\tmp"), 1);
        EXPECT_EQ(SelectedEntry(chooser), entries.at(0));
        EXPECT_EQ(uitest::SoftKeys(), (std::vector<std::wstring>{L"Cancel", L"Ok"}));
        EXPECT_TRUE(uitest::DoneButtonShown());
        EXPECT_FALSE(uitest::InputPanelButtonShown());
    });
}

// Takes every kind of action through directories, none of which may close the chooser. The browse
// path, which ends in a backslash for a directory, has to follow each move.
TEST_F(FileChooserTest, ListsOneDirectorySortedAndWalksIt) {
    ListingFixture f;
    SetBrowsePath(f.dir);
    RunProgram([&] {
        HWND chooser = OpenChooser(IDM_SELECT_FILE, L"Choose file");
        ASSERT_TRUE(chooser);
        // Directories and files are sorted together with their backslashes. A backslash comes
        // after "A" but before "a" in character code, so "\sub" ahead of "A.txt" shows that case
        // is ignored.
        ExpectListing(chooser,
                      {L"..", L".x", L"\\.hidden", L"\\empty", L"\\sub", L"A.txt", L"b.txt"});
        EXPECT_EQ(SelectedEntry(chooser), L"..");

        // Each way of acting descends, goes up or stays, and the chooser stays open.
        struct Step {
            Act how;
            std::wstring entry;
            std::wstring browsePath;
            std::vector<std::wstring> listing;
        } steps[] = {
            {Act::OkKey, L"\\sub", f.dir + L"sub\\", {L"..", L"\\deeper", L"s.txt"}},
            {Act::DoubleClick, L"\\deeper", f.dir + L"sub\\deeper\\", {L"..", L"f.bin"}},
            {Act::TitleOk, L"..", f.dir + L"sub\\", {L"..", L"\\deeper", L"s.txt"}},
            {Act::EnterKey,
             L"..",
             f.dir,
             {L"..", L".x", L"\\.hidden", L"\\empty", L"\\sub", L"A.txt", L"b.txt"}},
            {Act::OkKey, L"\\empty", f.dir + L"empty\\", {L".."}},
        };
        // Each step starts where the one before ended: into sub, into deeper, back up twice to the
        // fixture folder, then into empty. Changing the order would break the expected paths.
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.entry.begin(), step.entry.end()));
            Select(chooser, step.entry);
            ActOnSelection(chooser, step.how);
            // Waiting for the new listing comes first, so that the checks below don't look at the
            // directory being left.
            ExpectListing(chooser, step.listing);
            EXPECT_EQ(BrowsePath(), step.browsePath);
            EXPECT_EQ(SelectedEntry(chooser), L"..");
            EXPECT_EQ(uitest::ActiveDialog(), chooser);
        }
        // Emptied selection: Ok does nothing.
        SendDlgItemMessageW(chooser, IDC_FILE_LIST, LB_SETCURSEL, (WPARAM)-1, 0);
        // With no entry selected, neither the directory nor the open dialog may change.
        EXPECT_TRUE(uitest::PressSoftKey(1));
        EXPECT_EQ(uitest::ActiveDialog(), chooser);
        EXPECT_EQ(BrowsePath(), f.dir + L"empty\\");
    });
}

// A picked file must reach three places with the same full path: the field of the main window, the
// browse path and the LastFile setting.
TEST_F(FileChooserTest, PickingAFileFillsTheFieldAndTheSetting) {
    ListingFixture f;
    SetBrowsePath(f.dir);
    RunProgram([&] {
        // Each way of picking; ".x" shows that only the exact ".." goes up.
        struct Pick {
            Act how;
            std::wstring entry;
        } picks[] = {{Act::OkKey, L".x"},
                     {Act::DoubleClick, L"A.txt"},
                     {Act::EnterKey, L"b.txt"},
                     {Act::TitleOk, L".x"}};
        // From the second round on, the browse path still ends in the file picked before, for
        // example the fixture's directory followed by ".x". The chooser has to cut that back to
        // the directory to show this listing again.
        for (const Pick& pick : picks) {
            SCOPED_TRACE(std::string(pick.entry.begin(), pick.entry.end()));
            HWND chooser = OpenChooser(IDM_SELECT_FILE, L"Choose file");
            ASSERT_TRUE(chooser);
            // Reopening starts in the picked file's directory, first entry selected.
            ExpectListing(chooser,
                          {L"..", L".x", L"\\.hidden", L"\\empty", L"\\sub", L"A.txt", L"b.txt"});
            EXPECT_EQ(SelectedEntry(chooser), L"..");
            Select(chooser, pick.entry);
            ActOnSelection(chooser, pick.how);
            ASSERT_TRUE(BackAtMainWindow());
            EXPECT_EQ(MainText(IDC_FILE_PATH), f.dir + pick.entry);
            EXPECT_EQ(BrowsePath(), f.dir + pick.entry);

            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key),
                      ERROR_SUCCESS);
            // The zeroed array keeps the text terminated for the comparison.
            WCHAR stored[MAX_PATH] = {};
            DWORD size = sizeof stored;
            EXPECT_EQ(RegQueryValueExW(key, L"LastFile", nullptr, nullptr, (LPBYTE)stored, &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(std::wstring(stored), f.dir + pick.entry);
            RegCloseKey(key);
        }
    });
}

// In the root the directory is already a single backslash, so the file's path must be "\name" with
// no second backslash in between.
TEST_F(FileChooserTest, PickingInTheRootGivesBackslashAndName) {
    RunProgram([] {
        HWND chooser = OpenChooser(IDM_SELECT_FILE, L"Choose file");
        ASSERT_TRUE(chooser);
        // Any plain file of the host's root will do; without one there is nothing to show.
        std::wstring file;
        for (const std::wstring& entry : Entries(chooser)) {
            // The root has no ".." entry, so an entry without a leading backslash is a file.
            if (entry[0] != L'\\') {
                file = entry;
                break;
            }
        }
        if (file.empty())
            GTEST_SKIP() << "the root holds no file";
        Select(chooser, file);
        EXPECT_TRUE(uitest::PressSoftKey(1));
        ASSERT_TRUE(BackAtMainWindow());
        EXPECT_EQ(MainText(IDC_FILE_PATH), L"\\" + file);
    });
}

// Walks down two levels before cancelling. The directory reached stays in memory for the next
// opening, while the field and the registry remain untouched.
TEST_F(FileChooserTest, CancelKeepsTheDirectoryReachedAndNothingElse) {
    ListingFixture f;
    SetBrowsePath(f.dir);
    RunProgram([&] {
        HWND chooser = OpenChooser(IDM_SELECT_FILE, L"Choose file");
        ASSERT_TRUE(chooser);
        Select(chooser, L"\\sub");
        ActOnSelection(chooser, Act::OkKey);
        // The new listing must be there before the next Select, which would otherwise search the
        // old entries.
        ExpectListing(chooser, {L"..", L"\\deeper", L"s.txt"});
        Select(chooser, L"\\deeper");
        ActOnSelection(chooser, Act::OkKey);
        ExpectListing(chooser, {L"..", L"f.bin"});

        EXPECT_TRUE(uitest::PressSoftKey(0)); // Cancel
        ASSERT_TRUE(BackAtMainWindow());
        EXPECT_EQ(MainText(IDC_FILE_PATH), L"");
        HKEY key = nullptr;
        // The settings key must not even exist, since nothing before this in the test should have
        // written a setting.
        EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key), ERROR_SUCCESS)
            << "nothing stored";

        // Opened a second time in the same run, the chooser shows the deeper directory again.
        chooser = OpenChooser(IDM_SELECT_FILE, L"Choose file");
        ASSERT_TRUE(chooser);
        ExpectListing(chooser, {L"..", L"f.bin"});
    });
}

// The start is the directory part of the remembered path if it can still be listed, whether or not
// the file itself exists. Thus "kept/missing.txt" starts in kept. A directory that is now empty or
// deleted falls back to the root.
TEST_F(FileChooserTest, StartsInTheDirectoryOfTheFileChosenLast) {
    FixtureTree tree;
    tree.File("kept/present.txt");
    tree.File("kept/other.txt");
    tree.File("emptied/gone.txt");
    tree.File("deleted/gone.txt");
    RunProgram([&] {
        // The directory reached or the file chosen last, as the settings left it.
        struct Case {
            const char* what;
            std::wstring browsePath;
            std::wstring expectedStart;
        } cases[] = {
            {"file present", tree.Device("kept/present.txt", false), tree.Device("kept")},
            {"file gone, directory kept", tree.Device("kept/missing.txt", false),
             tree.Device("kept")},
            {"directory emptied", tree.Device("emptied/gone.txt", false), L"\\"},
            {"directory deleted", tree.Device("deleted/gone.txt", false), L"\\"},
            {"directory reached", tree.Device("kept"), tree.Device("kept")},
        };
        // Leaves the directory in place but with nothing in it, unlike the next call, which
        // removes the directory as well.
        tree.Remove("emptied/gone.txt");
        tree.Remove("deleted");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SetBrowsePath(c.browsePath);
            HWND chooser = OpenChooser(IDM_SELECT_FILE, L"Choose file");
            ASSERT_TRUE(chooser);
            // Opening has already replaced the remembered file path with the starting directory,
            // before any entry is chosen.
            EXPECT_EQ(BrowsePath(), c.expectedStart);
            std::vector<std::wstring> entries = Entries(chooser);
            // What the host's root holds is unknown, so for the root only the absence of a parent
            // entry is checked.
            if (c.expectedStart == L"\\")
                EXPECT_EQ(std::count(entries.begin(), entries.end(), L".."), 0);
            else
                EXPECT_EQ(entries,
                          (std::vector<std::wstring>{L"..", L"other.txt", L"present.txt"}));
            EXPECT_TRUE(uitest::PressSoftKey(0));
            ASSERT_TRUE(BackAtMainWindow());
        }
    });
}

TEST_F(FileChooserTest, ListFillsTheScreenInTheLargerFont) {
    RunProgram([] {
        HWND chooser = OpenChooser(IDM_SELECT_FILE, L"Choose file");
        ASSERT_TRUE(chooser);
        HWND list = GetDlgItem(chooser, IDC_FILE_LIST);
        uitest::Rect area = uitest::DialogRect(chooser);
        uitest::Rect rect = uitest::ControlRect(list);
        EXPECT_EQ(rect.x, 2);
        EXPECT_EQ(rect.y, 2);
        // Both margins of 2 come off, as with the directory tree.
        EXPECT_EQ(rect.width, area.width - 4);
        EXPECT_EQ(rect.height, area.height - 4);
        int listHeight = 0, dialogHeight = 0;
        RunOnUiThread([&] {
            // The fonts are measured through the widgets, so this has to run on the UI thread.
            listHeight = QFontMetrics(WindowOnUiThread(list)->widget()->font()).height();
            dialogHeight = QFontMetrics(WindowOnUiThread(chooser)->widget()->font()).height();
        });
        // The list's font must be larger than the dialog's, but no more than 22 high.
        EXPECT_LE(listHeight, 22);
        EXPECT_GT(listHeight, dialogHeight);
    });
}

// Entries that are too long are still listed, but Ok on them does nothing. With a directory path
// of 240 characters 19 remain: a file name of 19 makes 259 and can be picked, one of 20 can't. A
// directory name of 18 plus its backslash gives 259, and the "*" needed to list it makes 260.
TEST_F(FileChooserTest, PathsThatWouldNotFitAreNeitherEnteredNorPicked) {
    // A directory whose path leaves room for little more: entering "\d" would
    // give a path whose pattern no longer fits, and so would the long file.
    FixtureTree tree;
    std::wstring base = tree.Device();
    std::string deep;
    // Leaves between 11 and 26 characters free, enough for all three names. It needs a fixture
    // path shorter than 233.
    while (base.size() + deep.size() + 20 < kMaxPathLength - 6)
        deep += std::string(15, 'n') + "/";
    tree.Dir(deep);
    // The last slash is dropped because Device adds a closing backslash of its own.
    std::wstring dir = tree.Device(deep.substr(0, deep.size() - 1));
    size_t room = kMaxPathLength - dir.size(); // characters left after the directory
    std::string fits(room, 'f');               // the file's path takes exactly 259
    std::string tooLong(room + 1, 'g');
    std::string dirTooDeep(room - 1, 'd'); // "\" + name + "\" + "*" is one too many
    tree.File(deep + fits);
    tree.File(deep + tooLong);
    tree.Dir(deep + dirTooDeep);
    SetBrowsePath(dir);
    RunProgram([&] {
        HWND chooser = OpenChooser(IDM_SELECT_FILE, L"Choose file");
        ASSERT_TRUE(chooser);
        std::wstring dirEntry = L"\\" + std::wstring(dirTooDeep.begin(), dirTooDeep.end());
        std::vector<std::wstring> listing = {L"..", dirEntry,
                                             std::wstring(fits.begin(), fits.end()),
                                             std::wstring(tooLong.begin(), tooLong.end())};
        ExpectListing(chooser, listing);
        // A refused entry must leave the chooser open with the same listing and the same browse
        // path.
        for (const std::wstring& entry : {dirEntry, listing[3]}) {
            Select(chooser, entry);
            EXPECT_TRUE(uitest::PressSoftKey(1));
            EXPECT_EQ(uitest::ActiveDialog(), chooser);
            EXPECT_EQ(Entries(chooser), listing);
            EXPECT_EQ(BrowsePath(), dir);
        }
        // Picked last, this shows that the chooser still works after the two refusals.
        Select(chooser, listing[2]);
        EXPECT_TRUE(uitest::PressSoftKey(1));
        ASSERT_TRUE(BackAtMainWindow());
        EXPECT_EQ(MainText(IDC_FILE_PATH), dir + listing[2]);
        // The longest path allowed arrives whole.
        EXPECT_EQ(MainText(IDC_FILE_PATH).size(), kMaxPathLength);
    });
}

// A closing backslash is passed over first, then the text is cut after the backslash before it.
// "\Dir\Sub\" becomes "\Dir\", and "\Dir\a.txt" loses just the file name. When no such backslash
// exists, as in "\", "a\" or "name", the text stays as it was.
TEST(BrowseUpTest, CutsBackToTheParentDirectory) {
    struct Case {
        std::wstring before, after;
    } cases[] = {
        {L"\\Dir\\Sub\\", L"\\Dir\\"},
        {L"\\Dir\\", L"\\"},
        {L"\\Dir\\a.txt", L"\\Dir\\"},
        {L"\\", L"\\"},
        {L"", L""},
        {L"name", L"name"},
        {L"a\\", L"a\\"},
        {L"\\\\", L"\\"},
        {L"\\a\\\\", L"\\a\\"},
    };
    for (const Case& c : cases) {
        // No program is running in this test, so the global is used directly and not through the
        // UI thread.
        wcscpy(g_szBrowsePath, c.before.c_str());
        BrowseUp();
        EXPECT_EQ(std::wstring(g_szBrowsePath), c.after)
            << std::string(c.before.begin(), c.before.end());
    }
    // Puts the root back so that a later test in the same process does not start from the last
    // case.
    wcscpy(g_szBrowsePath, L"\\");
}

} // namespace
