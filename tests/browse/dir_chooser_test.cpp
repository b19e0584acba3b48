// SPDX-License-Identifier: MIT
// The directory chooser through the real window: where it opens, reading the
// tree lazily, the pictures, and what Ok and Cancel leave behind.
#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <cwchar>

#include "app/settings.h"
#include "browse/browse_path.h"
#include "browse/dir_tree.h"
#include "platform/reg/registry.h"
#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_object.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/main_window.h"

namespace {

// Holds either a path of folder names from the top level down or a list of siblings. The tests
// compare these with ==, so the order of the names counts.
typedef std::vector<std::wstring> Names;

HWND TreeOf(HWND chooser) {
    return GetDlgItem(chooser, IDC_DIR_TREE);
}

// TVGN_ROOT and TVGN_CARET take no starting item, which is why item may be left null. TVGN_CHILD
// and TVGN_NEXT start from the item given.
HTREEITEM Next(HWND tree, UINT relation, HTREEITEM item = nullptr) {
    return (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, relation, (LPARAM)item);
}

// The buffer starts zeroed, so an item whose text can't be fetched reads as an empty name instead
// of leftover stack contents.
std::wstring NameOf(HWND tree, HTREEITEM item) {
    WCHAR name[MAX_PATH] = {};
    TVITEMW tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = name;
    tv.cchTextMax = MAX_PATH;
    SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv);
    return name;
}

// A null item means the top level. The walk reports just what the tree holds at this moment and
// expands nothing, so a folder not read yet shows its single placeholder child.
Names Children(HWND tree, HTREEITEM item) {
    Names names;
    for (HTREEITEM child = item ? Next(tree, TVGN_CHILD, item) : Next(tree, TVGN_ROOT); child;
         child = Next(tree, TVGN_NEXT, child))
        names.push_back(NameOf(tree, child));
    return names;
}

// The item at a path of names from the top level; null when one is missing.
HTREEITEM Find(HWND tree, const Names& path) {
    // Null stands for the level above the top one, so the first name is looked for from TVGN_ROOT.
    // An empty path therefore comes back as null too.
    HTREEITEM item = nullptr;
    for (const std::wstring& name : path) {
        HTREEITEM child = item ? Next(tree, TVGN_CHILD, item) : Next(tree, TVGN_ROOT);
        // Names are compared exactly, case included. Items that have not been read from disk yet
        // can't be found, so the parents must have been expanded first.
        while (child && NameOf(tree, child) != name)
            child = Next(tree, TVGN_NEXT, child);
        if (!child)
            return nullptr;
        item = child;
    }
    return item;
}

// Returns the normal picture first and the selected one second. The tests expect (0, 2) for a
// collapsed folder and (1, 3) for an expanded one, so the second is the first plus 2.
std::pair<int, int> Pictures(HWND tree, HTREEITEM item) {
    TVITEMW tv = {};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.hItem = item;
    SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&tv);
    return {tv.iImage, tv.iSelectedImage};
}

// Call this on the UI thread. The cast is unchecked, so the handle must be that of a tree window.
QTreeWidget* WidgetOf(HWND tree) {
    return static_cast<QTreeWidget*>(WindowOnUiThread(tree)->widget());
}

// The widget's item at a path of names (UI thread); null when one is missing.
QTreeWidgetItem* WidgetItem(QTreeWidget* widget, const Names& path) {
    // Walks the same kind of path as Find, but over the Qt items themselves rather than through
    // window messages. This lets a test compare what the messages report with what the widget
    // really holds.
    QTreeWidgetItem* item = nullptr;
    for (const std::wstring& name : path) {
        QTreeWidgetItem* next = nullptr;
        int count = item ? item->childCount() : widget->topLevelItemCount();
        // The test of next ends the search at the first match.
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* c = item ? item->child(i) : widget->topLevelItem(i);
            if (c->text(0).toStdWString() == name)
                next = c;
        }
        // Steps down one level and checks for a missing name in one go. Without the early return,
        // a null item would send the next round back to the top level.
        if (!(item = next))
            return nullptr;
    }
    return item;
}

// What the widget shows of an item: expanded, and with an expand button.
struct Shown {
    bool found = false, expanded = false, button = false;
};
// Reads all the flags in a single visit to the UI thread, so they describe one state of the tree.
// A missing item leaves all three false, which callers can tell from a collapsed item by looking
// at found.
Shown ShownItem(HWND tree, const Names& path) {
    Shown shown;
    RunOnUiThread([&] {
        QTreeWidgetItem* item = WidgetItem(WidgetOf(tree), path);
        if (!item)
            return;
        shown.found = true;
        shown.expanded = item->isExpanded();
        // Buttons come from the children present.
        shown.button = item->childCount() > 0 &&
                       item->childIndicatorPolicy() != QTreeWidgetItem::DontShowIndicator;
    });
    return shown;
}

// Widens char by char without decoding, which is right for ASCII text such as the generated names
// of repeated letters.
std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// The fixture's own path of names from the top level ("tmp", "zaprel-tree-…").
Names FixtureNames(const FixtureTree& tree) {
    Names names;
    std::wstring path = tree.Device();
    std::wstring name;
    // Starts at 1 to step over the leading backslash. A name is stored when the backslash after it
    // is met, so the trailing one is needed: "\tmp\x\" gives {"tmp", "x"}, while "\tmp\x" would
    // lose the "x".
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == L'\\') {
            names.push_back(name);
            name.clear();
        } else {
            name += path[i];
        }
    }
    return names;
}

// The first list is taken by value, so the caller's copy, usually the fixture path, stays as it
// was and can be extended again.
Names Join(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The two bracketed results tell a missing key from a missing value. Neither begins with a
// backslash, so neither can be mistaken for a stored directory.
std::wstring StoredDirectory() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return L"(no key)";
    WCHAR text[MAX_PATH] = {};
    // The registry counts in bytes, so this is the size of the whole array and not its number of
    // characters.
    DWORD size = sizeof text;
    LONG result = RegQueryValueExW(key, L"Directory", nullptr, nullptr, (LPBYTE)text, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? text : L"(none)";
}

// The field has to be filled before the chooser opens, because the chooser picks its starting
// folder from the store path as it opens.
HWND OpenDirChooser(const std::wstring& storePath) {
    SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), storePath.c_str());
    return OpenChooser(IDM_SELECT_DIR, L"Choose directory");
}

// Soft key 0 is Cancel and soft key 1 is Ok. Waiting for the main window here lets a loop open the
// next chooser straight away.
void Cancel() {
    EXPECT_TRUE(uitest::PressSoftKey(0));
    EXPECT_TRUE(BackAtMainWindow());
}

class DirChooserTest : public ProgramTest {};

// Folders are opened level by level for as long as the names match, and an item is selected only
// when the whole path was found. For "a/b" the top folder, the fixture folder and "a" end up
// expanded and "b" selected. For "missing/b" the walk stops with the fixture folder expanded and
// nothing selected. The last name needs its closing backslash to count.
TEST_F(DirChooserTest, OpensAlongTheStorePath) {
    FixtureTree tree;
    tree.Dir("a/b/c");
    const Names fx = FixtureNames(tree);
    // The fixture folder lies two levels down, so its path has two names and this is the folder
    // that contains it.
    const Names top = {fx[0]};
    RunProgram([&] {
        struct Case {
            const char* what;
            std::wstring storePath;
            std::vector<Names> expanded; // every other listed item stays collapsed
            Names selected;              // empty: nothing selected
        } cases[] = {
            {"empty", L"", {}, {}},
            {"one level", L"\\" + fx[0] + L"\\", {}, top},
            {"two levels", tree.Device(), {top}, fx},
            {"deeper", tree.Device("a/b"), {top, fx, Join(fx, {L"a"})}, Join(fx, {L"a", L"b"})},
            {"case differs", tree.Device("A/b"), {top, fx}, {}},
            {"missing level", tree.Device("missing/b"), {top, fx}, {}},
            {"no trailing backslash", tree.Device("a", false), {top, fx}, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            HWND chooser = OpenDirChooser(c.storePath);
            ASSERT_TRUE(chooser);
            HWND dirTree = TreeOf(chooser);
            // These are the levels along the longest store path, from the top down. Checking all
            // four for each case also catches a folder that was expanded too far.
            for (const Names& path : {top, fx, Join(fx, {L"a"}), Join(fx, {L"a", L"b"})}) {
                bool expected = std::count(c.expanded.begin(), c.expanded.end(), path) > 0;
                Shown shown = ShownItem(dirTree, path);
                // A level that was never read is not in the tree and counts as collapsed, so the
                // shorter store paths can share this check.
                EXPECT_EQ(shown.found && shown.expanded, expected) << path.back();
                if (HTREEITEM item = Find(dirTree, path)) {
                    EXPECT_EQ(Pictures(dirTree, item),
                              expected ? std::make_pair(1, 3) : std::make_pair(0, 2))
                        << path.back();
                }
            }
            // In a tree view the caret item is the selected one.
            HTREEITEM selected = Next(dirTree, TVGN_CARET);
            if (c.selected.empty())
                EXPECT_EQ(selected, nullptr);
            else
                EXPECT_EQ(selected, Find(dirTree, c.selected));
            // Looking up the path must leave the chooser open and in front, even when the path
            // named nothing.
            EXPECT_EQ(uitest::ActiveDialog(), chooser);
            Cancel();
        }
    });
}

// The folders each play a part: "empty" holds nothing, "filesonly" has no subfolder, "gone" will
// lose its subfolder but keep a file, "stale" will end up with nothing at all, and "sub" will gain
// a second subfolder.
TEST_F(DirChooserTest, ReadsLazilyAndAnewOnEachExpansion) {
    FixtureTree tree;
    tree.Dir("sub/inner");
    tree.File("filesonly/f.txt");
    tree.Dir("empty");
    tree.Dir("gone/x");
    tree.File("gone/keep.txt");
    tree.Dir("stale/y");
    const Names fx = FixtureNames(tree);
    auto in = [&](const Names& names) { return Join(fx, names); };
    RunProgram([&] {
        // Opening at the fixture's path selects its folder but leaves it collapsed. The key press
        // further down relies on that selection.
        HWND chooser = OpenDirChooser(tree.Device());
        ASSERT_TRUE(chooser);
        HWND dirTree = TreeOf(chooser);
        HTREEITEM root = Find(dirTree, fx);
        ASSERT_TRUE(root);
        // Not yet read: one child only, standing for the first subdirectory.
        EXPECT_EQ(Children(dirTree, root).size(), 1u);
        EXPECT_TRUE(ShownItem(dirTree, fx).button);

        // The keyboard expands the selected item.
        RunOnUiThread([&] { QTest::keyClick(WidgetOf(dirTree), Qt::Key_Right); });
        // The real listing has replaced the single placeholder. It is sorted by name and leaves
        // files out.
        EXPECT_EQ(Children(dirTree, root),
                  (Names{L"empty", L"filesonly", L"gone", L"stale", L"sub"}));
        EXPECT_EQ(Pictures(dirTree, root), std::make_pair(1, 3));
        struct Child {
            const wchar_t* name;
            Names children;
        } expected[] = {{L"empty", {}},
                        {L"filesonly", {}},
                        {L"gone", {L"x"}},
                        {L"stale", {L"y"}},
                        {L"sub", {L"inner"}}};
        // Reading a folder also probes its subfolders. One that has subfolders gets a first child,
        // which is what gives it an expand button, and one without gets neither.
        for (const Child& c : expected) {
            HTREEITEM item = Find(dirTree, in({c.name}));
            EXPECT_EQ(Children(dirTree, item), c.children) << c.name;
            EXPECT_EQ(ShownItem(dirTree, in({c.name})).button, !c.children.empty()) << c.name;
            EXPECT_EQ(Pictures(dirTree, item), std::make_pair(0, 2)) << c.name;
        }

        // The disk changes under the open tree.
        tree.Remove("gone/x");
        // This leaves "stale" wholly empty, whereas "gone" still has keep.txt. The two are
        // expected to behave differently below.
        tree.Remove("stale/y");
        tree.Dir("sub/new");
        // These folders hold only their placeholder so far, so expanding them makes the chooser
        // read the disk as it is now.
        for (const wchar_t* name : {L"gone", L"stale", L"sub"})
            SendMessageW(dirTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)Find(dirTree, in({name})));
        // Files remain: the stale child goes, and with it the button.
        EXPECT_EQ(Children(dirTree, Find(dirTree, in({L"gone"}))), Names{});
        EXPECT_FALSE(ShownItem(dirTree, in({L"gone"})).button);
        // The open picture follows the expansion that was asked for, even though no child is left
        // to show.
        EXPECT_EQ(Pictures(dirTree, Find(dirTree, in({L"gone"}))), std::make_pair(1, 3));
        // Nothing remains to list: the stale child stays.
        EXPECT_EQ(Children(dirTree, Find(dirTree, in({L"stale"}))), Names{L"y"});
        EXPECT_EQ(Children(dirTree, Find(dirTree, in({L"sub"}))), (Names{L"inner", L"new"}));

        // Collapsing keeps the children; expanding again reads them anew,
        // everything below shown collapsed.
        // The selected item goes with its parent's children; the selection
        // then rests on an item that still exists.
        SendMessageW(dirTree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)Find(dirTree, in({L"sub"})));
        // The selected item is inside "sub" and its parent now closes over it, which sets up the
        // check of the selection after the next expansion.
        SendMessageW(dirTree, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)root);
        EXPECT_EQ(Pictures(dirTree, root), std::make_pair(0, 2));
        EXPECT_FALSE(ShownItem(dirTree, fx).expanded);
        // The Qt item keeps its own expanded flag inside a collapsed parent, so this shows that
        // collapsing did not throw the children away.
        EXPECT_TRUE(ShownItem(dirTree, in({L"sub"})).expanded);
        SendMessageW(dirTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)root);
        EXPECT_EQ(Pictures(dirTree, root), std::make_pair(1, 3));
        // Expanding the root again replaced its children with fresh items, so the earlier
        // expansion of "sub" is lost on purpose.
        EXPECT_FALSE(ShownItem(dirTree, in({L"sub"})).expanded);
        // Not read again yet: one child, for whichever subdirectory came first.
        EXPECT_EQ(Children(dirTree, Find(dirTree, in({L"sub"}))).size(), 1u);
        // The fresh probe finds no subfolder in "stale", so the outdated "y" that survived the
        // first expansion is gone now, and the button with it.
        EXPECT_EQ(Children(dirTree, Find(dirTree, in({L"stale"}))), Names{});
        EXPECT_FALSE(ShownItem(dirTree, in({L"stale"})).button);
        EXPECT_EQ(Pictures(dirTree, Find(dirTree, in({L"sub"}))), std::make_pair(0, 2));
        // Which item takes over the selection is left open, and so is having none. If there is
        // one, its name must be readable, which a handle to a deleted item would not give.
        HTREEITEM selected = Next(dirTree, TVGN_CARET);
        if (selected) {
            EXPECT_NE(NameOf(dirTree, selected), L"");
        }

        // Starts as true, so the test fails unless the UI thread really looked. A cursor still
        // overridden here would mean that a read of the disk did not restore it.
        bool waitCursorLeft = true;
        RunOnUiThread([&] { waitCursorLeft = QApplication::overrideCursor() != nullptr; });
        EXPECT_FALSE(waitCursorLeft);
        Cancel();
    });
}

// The cases run in order within one program and build on each other. Cancel opens at "a" and
// leaves the field at "a", while the registry must still hold the "a/b" that the Enter case
// stored. Ok with nothing selected stores the root, "\".
TEST_F(DirChooserTest, OkStoresTheSelectedDirectoryCancelNothing) {
    FixtureTree tree;
    tree.Dir("a/b");
    const Names fx = FixtureNames(tree);
    RunProgram([&] {
        const std::wstring top = L"\\" + fx[0] + L"\\";
        struct Case {
            const char* what;
            std::wstring storePath;
            // A function, since the ways to confirm differ: a soft key, the title-bar button and
            // the keyboard.
            std::function<bool()> press;
            std::wstring field, stored;
        } cases[] = {
            {"nothing selected, Ok", L"", [] { return uitest::PressSoftKey(1); }, L"\\", L"\\"},
            {"top level, title-bar ok", top, [] { return uitest::PressDoneButton(); }, top, top},
            {"deeper, Enter", tree.Device("a/b"), [] { return uitest::PressKey(VK_RETURN); },
             tree.Device("a/b"), tree.Device("a/b")},
            {"Cancel", tree.Device("a"), [] { return uitest::PressSoftKey(0); }, tree.Device("a"),
             tree.Device("a/b")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            HWND chooser = OpenDirChooser(c.storePath);
            ASSERT_TRUE(chooser);
            // The Enter key goes to the window with the focus, so the tree must have it before the
            // key is pressed.
            SetFocus(TreeOf(chooser));
            EXPECT_TRUE(c.press());
            ASSERT_TRUE(BackAtMainWindow());
            // The field and the registry are checked apart because Cancel must leave them with
            // different values.
            EXPECT_EQ(MainText(IDC_STORE_PATH), c.field);
            EXPECT_EQ(StoredDirectory(), c.stored);
        }
    });
}

// The items drawn as selected: highlighted, with a selected picture (2 or 3)
// or with the focus frame.
Names DrawnSelected(HWND tree) {
    Names drawn;
    // Any one of the three marks is enough, because a user may take any of them for the selection.
    // The normal pictures are 0 and 1, so 2 and up means a selected one.
    for (const uitest::TreeItemLook& look : uitest::TreeItemLooks(tree)) {
        if (look.highlighted || look.picture >= 2 || look.focusFrame)
            drawn.push_back(look.text);
    }
    return drawn;
}

// Guards against a tree that marks a folder as current although none is selected. The user would
// then see one folder and Ok would store another. With an empty or unknown store path nothing may
// be drawn as selected and Ok gives "\".
TEST_F(DirChooserTest, WhatIsDrawnSelectedIsWhatOkStores) {
    FixtureTree tree;
    tree.Dir("a");
    const Names fx = FixtureNames(tree);
    RunProgram([&] {
        struct Case {
            const char* what;
            std::wstring storePath;
            bool pressDown; // the first arrow key selects the first folder
            Names drawn;    // of the fixture's top-level folder, or the tree's first
            std::wstring stored;
        } cases[] = {
            {"no store path", L"", false, {}, L"\\"},
            {"a store path that names nothing", L"\\no such folder\\", false, {}, L"\\"},
            {"a store path found", tree.Device("a"), false, {L"a"}, tree.Device("a")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            HWND chooser = OpenDirChooser(c.storePath);
            ASSERT_TRUE(chooser);
            HWND dirTree = TreeOf(chooser);
            // With the focus in the tree, as the user has it.
            SetFocus(dirTree);
            // The focus may arrive a little later, and the focus frame is drawn only once it is
            // there. Looking too early could miss a frame that should not exist.
            ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::HasFocus(dirTree); }));
            EXPECT_EQ(DrawnSelected(dirTree), c.drawn);
            EXPECT_TRUE(uitest::PressSoftKey(1));
            ASSERT_TRUE(BackAtMainWindow());
            EXPECT_EQ(StoredDirectory(), c.stored);
        }

        // From nothing selected, the first arrow key selects the first folder,
        // and that is the one Ok stores.
        HWND chooser = OpenDirChooser(L"");
        ASSERT_TRUE(chooser);
        HWND dirTree = TreeOf(chooser);
        SetFocus(dirTree);
        ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::HasFocus(dirTree); }));
        RunOnUiThread([&] { QTest::keyClick(WidgetOf(dirTree), Qt::Key_Down); });
        // The top level lists the host's own root, so the name of the first folder differs between
        // machines and is read from the tree.
        const std::wstring first = NameOf(dirTree, Next(dirTree, TVGN_ROOT));
        std::vector<uitest::TreeItemLook> looks = uitest::TreeItemLooks(dirTree);
        // The checks below index the first element, so an empty list must end the test here.
        ASSERT_FALSE(looks.empty());
        EXPECT_EQ(looks[0].text, first);
        EXPECT_TRUE(looks[0].highlighted);
        EXPECT_TRUE(looks[0].focusFrame);
        // Picture 2 is the selected form of a collapsed folder.
        EXPECT_EQ(looks[0].picture, 2);
        EXPECT_EQ(DrawnSelected(dirTree), Names{first});
        // The message interface must name the same item that the widget draws, since the drawn one
        // is what the user goes by.
        EXPECT_EQ(Next(dirTree, TVGN_CARET), Next(dirTree, TVGN_ROOT));
        EXPECT_TRUE(uitest::PressSoftKey(1));
        ASSERT_TRUE(BackAtMainWindow());
        EXPECT_EQ(StoredDirectory(), L"\\" + first + L"\\");
    });
}

TEST_F(DirChooserTest, WorksWithTheMouse) {
    FixtureTree tree;
    tree.Dir("pick/inside");
    tree.Dir("other");
    const Names fx = FixtureNames(tree);
    RunProgram([&] {
        HWND chooser = OpenDirChooser(tree.Device());
        ASSERT_TRUE(chooser);
        HWND dirTree = TreeOf(chooser);
        // Runs an action on the UI thread with the viewport and the centre of an item. Scrolling
        // comes first because the item's rectangle is in viewport coordinates, and a click on a
        // point outside the visible part would miss it.
        auto atItem = [&](const Names& path, auto&& act) {
            RunOnUiThread([&] {
                QTreeWidget* widget = WidgetOf(dirTree);
                QTreeWidgetItem* item = WidgetItem(widget, path);
                ASSERT_TRUE(item);
                widget->scrollToItem(item);
                act(widget->viewport(), widget->visualItemRect(item).center());
            });
        };
        // A double-click opens the folder; a click selects one inside it.
        atItem(fx, [](QWidget* viewport, QPoint at) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        });
        // Two children show that the folder was truly read, since a mere placeholder would be a
        // single one.
        EXPECT_EQ(Children(dirTree, Find(dirTree, fx)), (Names{L"other", L"pick"}));
        EXPECT_TRUE(ShownItem(dirTree, fx).expanded);
        EXPECT_EQ(Pictures(dirTree, Find(dirTree, fx)), std::make_pair(1, 3));
        atItem(Join(fx, {L"pick"}), [](QWidget* viewport, QPoint at) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        });
        // The caret has to follow the click, because Ok takes the caret item's path.
        EXPECT_EQ(Next(dirTree, TVGN_CARET), Find(dirTree, Join(fx, {L"pick"})));
        EXPECT_TRUE(uitest::PressSoftKey(1));
        ASSERT_TRUE(BackAtMainWindow());
        EXPECT_EQ(MainText(IDC_STORE_PATH), tree.Device("pick"));
    });
}

TEST_F(DirChooserTest, FillsTheScreenAndShowsTheFolderPictures) {
    FixtureTree tree;
    tree.Dir("a");
    RunProgram([&] {
        HWND chooser = OpenDirChooser(tree.Device());
        ASSERT_TRUE(chooser);
        HWND dirTree = TreeOf(chooser);
        uitest::Rect area = uitest::DialogRect(chooser);
        uitest::Rect rect = uitest::ControlRect(dirTree);
        EXPECT_EQ(rect.x, 2);
        EXPECT_EQ(rect.y, 2);
        // The tree keeps a margin of 2 on every side, so each dimension is 4 less than the
        // dialog's. A width of 240 would give 236.
        EXPECT_EQ(rect.width, area.width - 4);
        EXPECT_EQ(rect.height, area.height - 4);
        // Activation hands the focus to the tree. (Only the first screen of a
        // process is activated on the offscreen platform; ctest runs each
        // test in a process of its own.)
        bool active = uitest::WaitUntil(
            [&] {
                // Window state belongs to the UI thread, so each round of waiting fetches it from
                // there.
                bool is = false;
                RunOnUiThread([&] { is = WidgetOf(dirTree)->window()->isActiveWindow(); });
                return is;
            },
            1000);
        if (active) {
            EXPECT_TRUE(uitest::WaitUntil([&] { return uitest::HasFocus(dirTree); }));
        }
        // This order is what the soft key numbers in the other tests rest on.
        EXPECT_EQ(uitest::SoftKeys(), (Names{L"Cancel", L"Ok"}));
        EXPECT_FALSE(uitest::InputPanelButtonShown());

        // The selected item shows the blue closed folder, the others yellow ones.
        const Names fx = FixtureNames(tree);
        // The store path selects the fixture folder, which is not at the top level. It therefore
        // has a parent, and that unselected parent serves as the picture to compare with.
        QImage selected, other;
        RunOnUiThread([&] {
            QTreeWidgetItem* current = WidgetOf(dirTree)->currentItem();
            ASSERT_TRUE(current);
            selected = current->icon(0).pixmap(13, 13).toImage();
            other = current->parent()->icon(0).pixmap(13, 13).toImage();
        });
        // Adds up the blue and red of the visible pixels. A yellow pixel (255, 255, 0) adds 255 to
        // red and nothing to blue, so a yellow folder gives false. Transparent pixels are skipped,
        // as their hidden colour would distort the sums.
        auto blueOverRed = [](const QImage& image) {
            long blue = 0, red = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    QColor c = image.pixelColor(x, y);
                    if (c.alpha() > 0) {
                        blue += c.blue();
                        red += c.red();
                    }
                }
            }
            return blue > red;
        };
        EXPECT_TRUE(blueOverRed(selected));
        EXPECT_FALSE(blueOverRed(other));
        EXPECT_EQ(selected.pixelColor(0, 0).alpha(), 0) << "white is the mask";
        Cancel();
    });
}

// A folder is listed only if its full path, closing backslash included, stays within
// kMaxPathLength. Suppose the parent's path has 245 characters: 14 remain, so a name of 13 plus
// its backslash makes exactly 259 and is listed, while a name of 14 makes 260 and is not.
TEST_F(DirChooserTest, DirectoriesWhosePathsWouldNotFitAreLeftOut) {
    FixtureTree tree;
    std::string deep;
    // Each round adds 16 characters and stops once fewer than 21 are left, so between 5 and 20
    // remain for the child. This holds on any host whose fixture path is shorter than 239.
    while (tree.Device().size() + deep.size() + 20 < kMaxPathLength)
        deep += std::string(15, 'n') + "/";
    // Device adds the closing backslash itself, so the last slash has to go.
    deep.pop_back();
    std::wstring dir = tree.Device(deep);
    size_t room = kMaxPathLength - dir.size(); // a child's name and its backslash
    std::string fits(room - 1, 'f'), tooLong(room, 'g');
    // The subfolder "below" really exists. That the item shows no children later is thus due to
    // the length of its path and not to an empty directory.
    tree.Dir(deep + "/" + fits + "/below");
    tree.Dir(deep + "/" + tooLong);
    RunProgram([&] {
        HWND chooser = OpenDirChooser(dir);
        ASSERT_TRUE(chooser);
        HWND dirTree = TreeOf(chooser);
        HTREEITEM item = Next(dirTree, TVGN_CARET);
        ASSERT_TRUE(item);
        SendMessageW(dirTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)item);
        // The sibling with one more character is on the disk but missing here.
        EXPECT_EQ(Children(dirTree, item), Names{Wide(fits)});
        // Its path is 259 characters: it can be chosen but not entered.
        HTREEITEM child = Next(dirTree, TVGN_CHILD, item);
        EXPECT_EQ(Children(dirTree, child), Names{});
        SendMessageW(dirTree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)child);
        EXPECT_TRUE(uitest::PressSoftKey(1));
        ASSERT_TRUE(BackAtMainWindow());
        EXPECT_EQ(MainText(IDC_STORE_PATH), tree.Device(deep + "/" + fits));
        // The longest path allowed has gone through the tree and the field without losing a
        // character.
        EXPECT_EQ(MainText(IDC_STORE_PATH).size(), kMaxPathLength);
    });
}

TEST_F(DirChooserTest, ItemPathsAndSiblingLookup) {
    RunProgram([] {
        HWND chooser = OpenDirChooser(L"");
        ASSERT_TRUE(chooser);
        HWND dirTree = TreeOf(chooser);
        // The whole block runs on the UI thread, so the tree can't change between the inserts and
        // the lookups.
        OnUi([&] {
            // Clears the folders read from the host, leaving just the items inserted below.
            SendMessageW(dirTree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
            HTREEITEM docs = InsertFolderItem(dirTree, nullptr, L"My Documents");
            HTREEITEM temp = InsertFolderItem(dirTree, docs, L"Temp");
            // An accented letter and a character beyond the 16-bit range check that names come
            // back from the tree unchanged.
            HTREEITEM accent = InsertFolderItem(dirTree, temp, L"caf\u00e9 \U0001F600");
            HTREEITEM other = InsertFolderItem(dirTree, nullptr, L"a");
            // "\My Documents\Temp\" has 19 characters. With 239 more and a backslash the path is
            // 259, which just fills MAX_PATH together with its terminator. The 12 characters of
            // the item below push it over.
            HTREEITEM longName = InsertFolderItem(dirTree, temp, std::wstring(239, L'x').c_str());
            HTREEITEM tooDeep = InsertFolderItem(dirTree, longName, L"0123456789ab");
            struct Case {
                HTREEITEM item;
                BOOL fits;
                std::wstring path;
            } cases[] = {
                {nullptr, TRUE, L"\\"},
                {docs, TRUE, L"\\My Documents\\"},
                {temp, TRUE, L"\\My Documents\\Temp\\"},
                {accent, TRUE, L"\\My Documents\\Temp\\caf\u00e9 \U0001F600\\"},
                {other, TRUE, L"\\a\\"},
                {longName, TRUE, L"\\My Documents\\Temp\\" + std::wstring(239, L'x') + L"\\"},
                {tooDeep, FALSE, L""},
            };
            for (const Case& c : cases) {
                WCHAR path[MAX_PATH];
                // The leftover text shows whether the buffer is written on failure too: a path
                // that doesn't fit must come back as an empty string, not as the old contents.
                wcscpy(path, L"junk");
                EXPECT_EQ(GetItemPath(dirTree, c.item, path), c.fits);
                EXPECT_EQ(std::wstring(path), c.path);
            }
            // Sorted insertion puts "a" first; lookup is exact and case-sensitive.
            HTREEITEM first = Next(dirTree, TVGN_ROOT);
            EXPECT_EQ(first, other);
            EXPECT_EQ(FindSiblingByName(dirTree, first, L"My Documents"), docs);
            EXPECT_EQ(FindSiblingByName(dirTree, first, L"my documents"), nullptr);
            // The beginning of a name is not a match.
            EXPECT_EQ(FindSiblingByName(dirTree, first, L"My"), nullptr);
            // A null start means there are no siblings, as when a folder has no children, and the
            // lookup simply finds nothing.
            EXPECT_EQ(FindSiblingByName(dirTree, nullptr, L"a"), nullptr);
        });
        Cancel();
    });
}

TEST(FolderPicturesTest, FourThirteenPixelFoldersOnAMask) {
    // This test does not use the ProgramTest fixture, so it has to make sure of the Qt application
    // itself before any picture is loaded.
    ProgramTest::EnsureApplication();
    HIMAGELIST list = ImageList_LoadImage(uitest::ProgramInstance(), MAKEINTRESOURCEW(IDB_FOLDERS),
                                          13, 3, 0x00FFFFFF, IMAGE_BITMAP, 0);
    ASSERT_TRUE(list);
    // The bitmap is cut into strips 13 pixels wide, and the pictures 0 to 3 used by the tree need
    // four of them.
    EXPECT_EQ(ImageList_GetImageCount(list), 4);
    EXPECT_TRUE(ImageList_Destroy(list));
    // The handle is no longer valid after the first call, and a second one must report that.
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_LoadImage(uitest::ProgramInstance(), MAKEINTRESOURCEW(999), 13, 3,
                                  0x00FFFFFF, IMAGE_BITMAP, 0),
              nullptr);
}

} // namespace
