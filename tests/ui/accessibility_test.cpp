// SPDX-License-Identifier: MIT
// What a screen reader is told of the main window, its Menu popup and the
// choosers: names and roles, values and enabled states.
#include <QAccessible>
#include <algorithm>
#include <gtest/gtest.h>

#include "tests/support/main_window.h"

namespace {

using testsupport::RunWinMain;
using Nodes = std::vector<uitest::AccessibleNode>;

// Returns the first match, or null. The pointer points into nodes, so the list must outlive it and
// stay unchanged; a result from a temporary list may only be tested for null.
const uitest::AccessibleNode* Find(const Nodes& nodes, int role, const std::wstring& name) {
    auto it = std::find_if(nodes.begin(), nodes.end(), [&](const uitest::AccessibleNode& n) {
        // Role and name must both match, because a name alone is not unique: "Menu" is a soft-key
        // button and also the popup.
        return n.role == role && n.name == name;
    });
    return it == nodes.end() ? nullptr : &*it;
}

// The nodes right below `parent` in a depth-first list.
Nodes ChildrenOf(const Nodes& nodes, const uitest::AccessibleNode* parent) {
    // parent must point into nodes itself, not at a copy, because its index comes from pointer
    // subtraction. With depths 0, 1, 2, 2, 3, 1 and the parent at index 1, the walk starts at
    // index 2, takes 2 and 3, skips 4 as a grandchild and ends at 5, whose depth is no longer
    // greater than the parent's.
    Nodes children;
    for (auto it = nodes.begin() + (parent - nodes.data()) + 1;
         it != nodes.end() && it->depth > parent->depth; ++it) {
        if (it->depth == parent->depth + 1)
            children.push_back(*it);
    }
    return children;
}

TEST(Accessibility, MainWindowControlsHaveNamesAndRoles) {
    int code = RunWinMain([] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        // Gives the bar a known position, which must come back below as the accessible value "25".
        SendDlgItemMessageW(main, IDC_PROGRESS, PBM_SETPOS, 25, 0);
        struct Case {
            // Names are compared exactly, spelling included. A field goes by its label, and a
            // browse button by the label followed by its own "...". Stop is the one control
            // expected to be disabled, as no transfer is running.
            int id;
            QAccessible::Role role;
            const wchar_t* name;
            bool enabled;
        } cases[] = {
            {IDC_LOCAL_IP, QAccessible::EditableText, L"Your IP:", true},
            {IDC_RECIPIENT_IP, QAccessible::EditableText, L"Recepient IP:", true},
            {IDC_FILE_PATH, QAccessible::EditableText, L"Choose file:", true},
            {IDC_BROWSE_FILE, QAccessible::Button, L"Choose file: ...", true},
            {IDC_STOP, QAccessible::Button, L"Stop", false},
            {IDC_SEND, QAccessible::Button, L"Send file", true},
            {IDC_STORE_PATH, QAccessible::EditableText, L"File store path:", true},
            {IDC_BROWSE_DIR, QAccessible::Button, L"File store path: ...", true},
            {IDC_PROGRESS, QAccessible::ProgressBar, L"Progress", true},
        };
        for (const Case& c : cases) {
            // The expectations share their lines between all cases, so the trace tells which
            // control failed.
            SCOPED_TRACE(c.id);
            uitest::AccessibleNode node = uitest::AccessibleOf(GetDlgItem(main, c.id));
            EXPECT_EQ(c.role, node.role);
            EXPECT_EQ(c.name, node.name);
            EXPECT_EQ(c.enabled, node.enabled);
        }
        EXPECT_EQ(L"25", uitest::AccessibleOf(GetDlgItem(main, IDC_PROGRESS)).value);
        // Nothing above moves the focus, so this is where it lies when the window opens.
        EXPECT_TRUE(uitest::AccessibleOf(GetDlgItem(main, IDC_BROWSE_FILE)).focused);

        Nodes tree = uitest::AccessibleTree();
        ASSERT_FALSE(tree.empty());
        for (const wchar_t* key : {L"Exit", L"Menu", L"Input panel"})
            EXPECT_TRUE(Find(tree, QAccessible::Button, key)) << "soft-key bar: " << key;
        EXPECT_TRUE(Find(tree, QAccessible::EditableText, L"Your IP:")) << "on the screen's tree";
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// Fields the user cannot type into are read-only to a screen reader too: it
// reads them, and cannot change them; the recipient field stays editable.
TEST(Accessibility, ReadOnlyFieldsCannotBeChangedThroughIt) {
    int code = RunWinMain([] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        // Gives this read-only field a known text, so that an attempt to change it has something
        // to overwrite.
        SetWindowTextW(GetDlgItem(main, IDC_LOCAL_IP), L"192.0.2.5");
        struct Case {
            int id;
            bool readOnly;
        } cases[] = {{IDC_LOCAL_IP, true},
                     {IDC_FILE_PATH, true},
                     {IDC_STORE_PATH, true},
                     {IDC_RECIPIENT_IP, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            HWND field = GetDlgItem(main, c.id);
            // Taken before the attempt below, as a read-only field must still show exactly this
            // afterwards.
            const std::wstring before = MainText(c.id);
            uitest::AccessibleNode node = uitest::AccessibleOf(field);
            EXPECT_EQ(c.readOnly, node.readOnly);
            // readOnly and editable are separate states of a node, and each field must report
            // exactly one of them.
            EXPECT_EQ(!c.readOnly, node.editable);
            EXPECT_EQ(QAccessible::EditableText, node.role);
            EXPECT_EQ(before, node.value);
            uitest::AccessibleSetValue(field, L"changed");
            // Checked on both sides: what the screen reader is told and what the window itself
            // holds must agree, whether the change was refused or taken.
            EXPECT_EQ(c.readOnly ? before : L"changed", uitest::AccessibleOf(field).value);
            EXPECT_EQ(c.readOnly ? before : L"changed", MainText(c.id));
        }
        // The name still comes from the label, not from the address set as the field's text.
        EXPECT_EQ(L"Your IP:", uitest::AccessibleOf(GetDlgItem(main, IDC_LOCAL_IP)).name);
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// The popup and its items are on the tree while shown, grayed ones disabled.
TEST(Accessibility, MenuPopupIsOnTheTreeWhileShown) {
    int code = RunWinMain([] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        EXPECT_FALSE(Find(uitest::AccessibleTree(), QAccessible::PopupMenu, L"Menu"));
        ASSERT_TRUE(uitest::PressKey(uitest::kKeyF2));
        // The tree is a snapshot, so it is taken only once the popup is open; an earlier one would
        // not hold its items.
        ASSERT_TRUE(uitest::WaitUntil([] { return uitest::OpenPopupRect(nullptr, nullptr); }));
        Nodes tree = uitest::AccessibleTree();
        const uitest::AccessibleNode* popup = Find(tree, QAccessible::PopupMenu, L"Menu");
        ASSERT_TRUE(popup);
        std::vector<std::pair<std::wstring, bool>> items;
        // The separator stands as one, without a name.
        for (const uitest::AccessibleNode& n : ChildrenOf(tree, popup)) {
            // A node without a name must be a separator and a named one a menu item. Separators
            // are left out of items, so their number and places are not checked.
            EXPECT_EQ(n.name.empty() ? QAccessible::Separator : QAccessible::MenuItem, n.role);
            if (!n.name.empty())
                items.emplace_back(n.name, n.enabled);
        }
        // Compares order as well as names and states: an item moved, added or removed in the menu
        // fails here.
        EXPECT_EQ((std::vector<std::pair<std::wstring, bool>>{{L"Select file", true},
                                                              {L"Send file", true},
                                                              {L"Stop", false},
                                                              {L"Select directory", true},
                                                              {L"Nearby computers", true},
                                                              {L"About", true},
                                                              {L"Receive from everyone", true},
                                                              {L"Ask before receiving", true},
                                                              {L"Receiving off", true}}),
                  items);
        ASSERT_TRUE(uitest::PressKey(VK_ESCAPE));
        // Each pass takes a fresh tree, since one taken while the popup was open would go on
        // listing it.
        EXPECT_TRUE(uitest::WaitUntil(
            [] { return !Find(uitest::AccessibleTree(), QAccessible::PopupMenu, L"Menu"); }));
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

// The file list and the folder tree are named, and their entries are list
// items and tree items. Both choosers start at the root, which has /tmp.
TEST(Accessibility, ChooserListAndTreeHaveNamedItems) {
    int code = RunWinMain([] {
        HWND main = WaitForMainWindow();
        ASSERT_TRUE(main);
        struct Case {
            int command;
            const wchar_t* title;
            QAccessible::Role role, itemRole;
            // name is that of the list or tree, item that of one entry in it. The same folder
            // reads "\tmp" in the file list but "tmp" in the folder tree.
            const wchar_t *name, *item;
        } cases[] = {
            {IDM_SELECT_FILE, L"Choose file", QAccessible::List, QAccessible::ListItem,
             L"Select file", L"\\tmp"},
            {IDM_SELECT_DIR, L"Choose directory", QAccessible::Tree, QAccessible::TreeItem,
             L"Select directory", L"tmp"},
            {IDM_NEARBY, L"Nearby computers", QAccessible::List, QAccessible::ListItem,
             L"Nearby computers", L"beta (198.18.0.2)"},
        };
        nearbytest::Appear(L"beta", L"198.18.0.2");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.title);
            uitest::PostCommand(main, c.command);
            ASSERT_TRUE(uitest::WaitForDialog(c.title));
            Nodes tree = uitest::AccessibleTree();
            const uitest::AccessibleNode* view = Find(tree, c.role, c.name);
            ASSERT_TRUE(view);
            Nodes items = ChildrenOf(tree, view);
            // One matching entry is enough, because what else lies in the root differs between
            // machines.
            EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const auto& n) {
                return n.role == c.itemRole && n.name == c.item;
            }));
            ASSERT_TRUE(uitest::PressKey(uitest::kKeyF1));
            // The next command is posted only when the main window is active again, so that two
            // choosers are never open together and each tree shows just its own.
            ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::ActiveDialog() == main; }));
        }
        uitest::PostCommand(main, IDM_EXIT);
    });
    EXPECT_EQ(0, code);
}

} // namespace
