// SPDX-License-Identifier: MIT
// Directory enumeration: what a search reports for each kind of entry, and
// how it fails.
#include <map>
#include <string>

#include "platform/fs/find.h"
#include "tests/support/fixture_tree.h"

namespace {

// Every entry of a search: name -> attributes. Empty when the search fails.
std::map<std::wstring, DWORD> List(const std::wstring& pattern, DWORD* error = nullptr) {
    std::map<std::wstring, DWORD> entries;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    // The error is taken right after the call, before another call can replace it.
    if (error)
        *error = search == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    // FindFirstFileW already delivered the first entry in data, so it is recorded before the next
    // one is asked for.
    do {
        EXPECT_TRUE(entries.emplace(data.cFileName, data.dwFileAttributes).second)
            << "reported twice";
    } while (FindNextFileW(search, &data));
    // A search can also end early on a failure; this makes sure it ran to its end, and it comes
    // before FindClose, which might set an error of its own.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return entries;
}

TEST(FindTest, ListsEveryEntryWithItsKind) {
    FixtureTree tree;
    tree.File("plain.txt");
    tree.File(".hidden");
    tree.File(".x");
    tree.Dir("sub");
    tree.Dir(".hiddendir");
    tree.Link(tree.Host("sub"), "link-to-dir");
    tree.Link(tree.Host("plain.txt"), "link-to-file");
    tree.Link(tree.Host("nowhere"), "dangling");
    tree.File("caf\xc3\xa9");  // UTF-8 name
    tree.File("bad\xff-name"); // not UTF-8: cannot be named whole
    tree.File("back\\slash");  // would read as two components on the device

    const DWORD D = FILE_ATTRIBUTE_DIRECTORY, F = FILE_ATTRIBUTE_NORMAL;
    // Eleven entries are made and nine expected: the two whose names cannot be given correctly are
    // left out. Links carry the kind of their target, and a dangling one counts as a plain file.
    std::map<std::wstring, DWORD> expected = {
        {L"plain.txt", F},    {L".hidden", F},    {L".x", F},
        {L"sub", D},          {L".hiddendir", D}, {L"link-to-dir", D},
        {L"link-to-file", F}, {L"dangling", F},   {L"caf\u00e9", F},
    };
    EXPECT_EQ(List(tree.Device() + L"*"), expected);
}

TEST(FindTest, FailsOnEmptyMissingAndNonDirectories) {
    FixtureTree tree;
    tree.Dir("empty");
    tree.File("file");
    // An empty directory has nothing to report, not even "." or "..", so the search fails with
    // "file not found", while a missing directory or a file in its place is "path not found".
    // Patterns other than a directory followed by "*" are invalid.
    struct Case {
        std::wstring pattern;
        DWORD error;
    } cases[] = {
        {tree.Device("empty") + L"*", ERROR_FILE_NOT_FOUND},
        {tree.Device("missing") + L"*", ERROR_PATH_NOT_FOUND},
        {tree.Device("file") + L"*", ERROR_PATH_NOT_FOUND},
        {tree.Device() + L"file*", ERROR_INVALID_PARAMETER},
        {tree.Device(), ERROR_INVALID_PARAMETER},
        {L"", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        DWORD error = 0;
        EXPECT_TRUE(List(c.pattern, &error).empty());
        EXPECT_EQ(error, c.error) << std::string(c.pattern.begin(), c.pattern.end());
    }
}

TEST(FindTest, RootAndSearchHandles) {
    // The root lists the host's top level.
    auto top = List(L"\\*");
    // If "tmp" were missing, operator[] would insert it with 0, which fails the comparison as it
    // should.
    EXPECT_EQ(top[L"tmp"], (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(top.count(L"."), 0u);
    EXPECT_EQ(top.count(L".."), 0u);

    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(L"\\*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // Closing is allowed before the search has run to its end. From then on the handle is dead:
    // closing it again or asking for the next entry must fail as an error and not touch freed
    // state.
    EXPECT_TRUE(FindClose(search));
    EXPECT_FALSE(FindClose(search));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFileW(search, &data));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

} // namespace
