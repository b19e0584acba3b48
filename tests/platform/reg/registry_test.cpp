// SPDX-License-Identifier: MIT
// The registry service over its file: keys, byte-exact values, the text form,
// and writers in several processes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/reg/reg_store.h"
#include "platform/reg/registry.h"
#include "platform/testing.h"
#include "tests/platform/reg/temp_config.h"
#include "tests/support/utf16.h"

namespace {

// Checks registry calls that keep their keys and values in a text file. Tests write through
// CreateKey and SetWide, then look from two sides: QueryWide asks the calls for the value,
// StoredBytes takes the UTF-16 kept in the store. Others put a broken, handwritten or unreadable
// file in place first and check what the calls report and what stays on disk. The last tests fork
// processes that meet only in the file. Callers pass WCHARs of four bytes while the store keeps
// two-byte units, so sizes differ between the two sides.
const WCHAR kKey[] = L"Software\\Velstro\\Zaprel";

// Opens the key if it is there already. A failure is recorded without ending the test, so the
// caller may get a null handle; a handle it does get is the caller's to close.
HKEY CreateKey(LPCWSTR path = kKey, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE, nullptr, &key, disposition),
              ERROR_SUCCESS);
    return key;
}

// Stores wide data of `units` WCHARs, as the program passes a text.
LONG SetWide(HKEY key, LPCWSTR name, const std::wstring& units) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(units.data()),
                          (DWORD)(units.size() * sizeof(WCHAR)));
}

// Reads a REG_SZ value back as WCHAR units, with a buffer of `capacity` units.
LONG QueryWide(HKEY key, LPCWSTR name, std::wstring& out, size_t capacity = 1024) {
    // The filler shows up in the result if the call reports more than it copied.
    std::vector<WCHAR> buffer(capacity, L'#');
    DWORD size = (DWORD)(capacity * sizeof(WCHAR));
    DWORD type = 0;
    LONG result =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
    if (result == ERROR_SUCCESS) {
        EXPECT_EQ(type, (DWORD)REG_SZ);
        EXPECT_EQ(size % sizeof(WCHAR), 0u);
        // Cut to the size the call reported, so a stored NUL is part of the text and callers
        // compare against strings that include it. On failure `out` keeps what it had.
        out.assign(buffer.data(), size / sizeof(WCHAR));
    }
    return result;
}

// The bytes kept in the file for a value of the settings key.
std::vector<BYTE> StoredBytes(LPCWSTR name) {
    // Goes past the handle and the query call, so a test sees the two-byte units before they are
    // widened back to WCHARs.
    reg::Store store;
    EXPECT_EQ(reg::LoadStore(store), ERROR_SUCCESS);
    return store.keys[kKey][name].data;
}

class RegistryTest : public TempConfigTest {};

TEST_F(RegistryTest, KeyIsAbsentUntilCreatedWithItsParents) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);

    DWORD disposition = 0;
    key = CreateKey(kKey, &disposition);
    EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // The single create above made the whole path: each parent opens as a key in its own right.
    for (LPCWSTR path : {L"Software", L"Software\\Velstro", kKey}) {
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_SUCCESS)
            << "key " << path;
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    // `disposition` still holds the answer of the first create, so the check below passes only if
    // this call writes it anew.
    key = CreateKey(kKey, &disposition);
    EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "closing twice fails harmlessly";
}

TEST_F(RegistryTest, TextValuesKeepEveryUnitAsUtf16) {
    // 1 + 257 + 1 = 259 characters. Taking 260 units from c_str() below brings the NUL along; on
    // the expected side it is the second unit of the closing piece.
    const std::wstring path259 = L"\\" + std::wstring(257, L'p') + L"\\";
    struct Case {
        const char* what;
        std::wstring units;    // as passed, NUL included where there is one
        std::u16string stored; // UTF-16 units the store must keep
    } cases[] = {
        {"empty text", std::wstring(1, L'\0'), std::u16string(1, u'\0')},
        {"recipient", std::wstring(L"192.168.100.200", 16), std::u16string(u"192.168.100.200", 16)},
        {"259-character path", std::wstring(path259.c_str(), 260),
         u"\\" + std::u16string(257, u'p') + std::u16string(u"\\", 2)},
        {"data after the NUL", std::wstring(L"abc\0def", 8), std::u16string(u"abc\0def", 8)},
        {"no NUL at all", L"xyz", u"xyz"},
        {"beyond U+FFFF", std::wstring(L"\U0001F600\u00e9", 3),
         std::u16string(u"\U0001F600\u00e9", 4)},
    };
    HKEY key = CreateKey();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name is the same in each case, so a value must also replace the one before it
        // completely, be that longer or shorter.
        ASSERT_EQ(SetWide(key, L"V", c.units), ERROR_SUCCESS);
        // The last case passes 3 WCHARs, one of them above U+FFFF. That one is stored as the
        // surrogate pair D83D DE00, so 4 units or 8 bytes are kept.
        EXPECT_EQ(StoredBytes(L"V"), Utf16(c.stored));
        std::wstring back;
        ASSERT_EQ(QueryWide(key, L"V", back), ERROR_SUCCESS);
        // On the way back the pair becomes one WCHAR again. The comparison covers the full length,
        // with the NUL and what follows it.
        EXPECT_EQ(back, c.units);
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, A259CharacterPathTakes520Bytes) {
    // 1 + 258 = 259 characters, 260 units with the NUL. They are passed as 1040 bytes and kept as
    // 260 * 2 = 520.
    std::wstring path = L"\\" + std::wstring(258, L'x');
    HKEY key = CreateKey();
    ASSERT_EQ(RegSetValueExW(key, L"LastFile", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(path.c_str()),
                             (DWORD)((path.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    EXPECT_EQ(StoredBytes(L"LastFile").size(), 520u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueryFailsOnAbsentValuesAndOnDataThatDoesNotFit) {
    HKEY key = CreateKey();
    std::wstring out;
    EXPECT_EQ(QueryWide(key, L"Missing", out), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(SetWide(key, L"IP", std::wstring(L"10.0.0.2", 9)), ERROR_SUCCESS);
    // Size alone.
    DWORD size = 0, type = 0;
    EXPECT_EQ(RegQueryValueExW(key, L"IP", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    // Sizes are told in the caller's WCHARs, not as stored: 9 units are 36 bytes here, though the
    // store keeps 18.
    EXPECT_EQ(size, 9 * sizeof(WCHAR));
    // One unit short: fails, copies nothing and tells the size needed.
    WCHAR small[8];
    std::wmemset(small, L'#', 8);
    // `size` goes both ways: the call is given room for 32 bytes and answers with the 36 it needs.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, L"IP", nullptr, &type, reinterpret_cast<LPBYTE>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 9 * sizeof(WCHAR));
    EXPECT_EQ(std::wstring(small, 8), std::wstring(8, L'#'));
    // Exactly fitting.
    EXPECT_EQ(QueryWide(key, L"IP", out, 9), ERROR_SUCCESS);
    EXPECT_EQ(out, std::wstring(L"10.0.0.2", 9));
    RegCloseKey(key);
}

TEST_F(RegistryTest, RefusesWhatCannotBeStoredExactly) {
    HKEY key = CreateKey();
    // Six bytes are one WCHAR and a half, so they cannot be turned into whole units.
    BYTE partial[6] = {'a', 0, 0, 0, 'b', 0};
    EXPECT_EQ(RegSetValueExW(key, L"V", 0, REG_SZ, partial, sizeof partial),
              ERROR_INVALID_PARAMETER);
    // Half of a surrogate pair is no character, so as a single WCHAR it has no UTF-16 form to
    // store.
    std::wstring surrogate(1, (WCHAR)0xD800);
    EXPECT_EQ(SetWide(key, L"V", surrogate), ERROR_INVALID_PARAMETER);
    std::wstring out;
    // Neither refused write may leave anything behind: the name is still absent.
    EXPECT_EQ(QueryWide(key, L"V", out), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, FileIsReadableTextAndEveryByteSurvivesIt) {
    reg::Store store;
    // The name ends in a backslash and the letter n. Both must come back as they are, not as a
    // line break; the value name two lines below holds a real one.
    auto& values = store.keys[L"Software\\Odd \"name\"\\n"];
    values[L"Directory"] = {REG_SZ, Utf16(std::u16string(u"\\home\\ann\\", 11))};
    values[L"quote\"back\\slash\nline"] = {REG_SZ, Utf16(std::u16string(u"tab\there", 9))};
    values[L"after NUL"] = {REG_SZ, Utf16(std::u16string(u"a\0b", 3))};
    // Three bytes are not whole UTF-16 units, so they must survive although the type says text.
    values[L"odd bytes"] = {REG_SZ, {0x41, 0x00, 0x42}};
    // D800 in little-endian order, then a NUL. RegSetValueExW refuses such a text, but a store
    // filled directly can hold it.
    values[L"lone surrogate"] = {REG_SZ, {0x00, 0xD8, 0x00, 0x00}};
    values[L"binary"] = {REG_BINARY, {0x00, 0xFF, 0x7F}};
    // A type other than the named ones, with no data at all, has to come through as well.
    values[L"empty"] = {77, {}};
    values[L""] = {REG_SZ, Utf16(std::u16string(u"\u00e9\U0001F600", 4))};
    // Indexing alone adds the key. It has no values, and the comparison at the end fails if the
    // text form drops it.
    store.keys[L"Software"];

    std::string text = reg::FormatStore(store);
    // Backslashes are doubled in the file, and the closing NUL is not shown: the 11 units stored
    // appear as 10 characters.
    EXPECT_NE(text.find("value \"Directory\" sz text \"\\\\home\\\\ann\\\\\"\n"), std::string::npos)
        << text;
    reg::Store back;
    ASSERT_TRUE(reg::ParseStore(text, back)) << text;
    EXPECT_EQ(back, store) << text;
}

// A write replaces the file whole instead of rewriting it: whoever has the
// old file (a reader that opened it, here a second name for it) keeps it
// whole, and a crash midway leaves one or the other, never a torn file.
TEST_F(RegistryTest, WriteReplacesTheFileAndNeverRewritesIt) {
    HKEY key = CreateKey();
    ASSERT_EQ(SetWide(key, L"IP", std::wstring(L"192.0.2.1", 10)), ERROR_SUCCESS);
    const std::string before = RegistryText();
    const std::string old = dir_ + "/zaprel/old";
    // A hard link is a second name for the same file. Writing in place would change what both
    // names show, while a rename moves only the registry's name to a new file.
    ASSERT_EQ(link(RegistryFile().c_str(), old.c_str()), 0);

    ASSERT_EQ(SetWide(key, L"IP", std::wstring(L"192.0.2.77", 11)), ERROR_SUCCESS);
    RegCloseKey(key);
    std::ifstream kept(old);
    std::stringstream keptText;
    keptText << kept.rdbuf();
    EXPECT_EQ(keptText.str(), before) << "the old file was written over";
    EXPECT_NE(RegistryText(), before);
    EXPECT_EQ(StoredBytes(L"IP"), Utf16(std::u16string(u"192.0.2.77", 11)));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/zaprel"))
        names.push_back(entry.path().filename().string());
    // A folder is listed in no fixed order. The exact list also shows that no temporary file stays
    // behind: `old` is the link made above.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"old", "registry", "registry.lock"}));
}

// What each flush to storage was given: the descriptor's path, its size
// then, and whether it was a folder.
struct Flushed {
    std::string path;
    off_t size;
    bool directory;
    bool operator==(const Flushed&) const = default;
};
// Filled by RecordFlush, which runs inside the registry call; the test empties it before it starts
// to record.
std::vector<Flushed> s_flushed;

void RecordFlush(int fd, bool directory) {
    char path[4096];
    // The link in /proc names the file as it is called at the moment of the flush, which is how a
    // flush before the rename is told from one after it. readlink adds no NUL, so the length it
    // returns sets the end.
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    struct stat info = {};
    fstat(fd, &info);
    // A folder's own size depends on the file system, so it is recorded as 0.
    s_flushed.push_back(
        {n > 0 ? std::string(path, (size_t)n) : "?", directory ? 0 : info.st_size, directory});
}

// A write is on its storage, whole, before it is renamed over the file, and
// the folder after: a crash at any point finds the old file or the new one,
// never an empty file under the name.
TEST_F(RegistryTest, WriteReachesTheStorageBeforeItsRenameAndTheFolderAfter) {
    HKEY key = CreateKey();
    // Creating the key may flush too; only what the next write does is to be compared.
    s_flushed.clear();
    SetStorageFlushObserver(RecordFlush);
    const LONG set = SetWide(key, L"IP", std::wstring(L"192.0.2.9", 10));
    // Taken off before the first check that can leave the test, so no later test is recorded.
    SetStorageFlushObserver(nullptr);
    RegCloseKey(key);
    ASSERT_EQ(set, ERROR_SUCCESS);
    const std::string folder = dir_ + "/zaprel";
    // The name registry.new shows the flush came before the rename, and a size equal to that of
    // the finished file shows nothing was written after it. The folder comes second. Paths from
    // /proc are resolved, so they match only while `dir_` has no symbolic link in it.
    EXPECT_EQ(s_flushed,
              (std::vector<Flushed>{{folder + "/registry.new", (off_t)RegistryText().size(), false},
                                    {folder, 0, true}}));
}

TEST_F(RegistryTest, HandWrittenFileIsReadWithEitherLineEnd) {
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CRLF" : "LF");
        // The file itself holds doubled backslashes, which are read as single ones. The comment
        // line and the indented value are part of what must be accepted.
        WriteRegistryText(std::string("# by hand") + eol + "key \"Software\\\\Velstro\\\\Zaprel\"" +
                          eol + "  value \"IP\" sz text \"host.example\"" + eol);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
        std::wstring out;
        EXPECT_EQ(QueryWide(key, L"IP", out), ERROR_SUCCESS);
        // 12 characters and the NUL that the text form implies make 13 units.
        EXPECT_EQ(out, std::wstring(L"host.example", 13));
        RegCloseKey(key);
    }
}

// A file that cannot be parsed is moved aside by the first call that meets
// it, reading or writing, and never blocks the values written afterwards;
// every broken file is kept, none replaces an earlier one.
TEST_F(RegistryTest, BrokenFilesAreEachKeptAsideAndTheNextChangeWritesANewOne) {
    // In turn: a quote left open, a value before any key, half of a hex byte, and a word that
    // starts no known line.
    const char* texts[] = {"key \"unterminated\n", "value \"IP\" sz text \"x\"\n",
                           "key \"K\"\nvalue \"V\" sz hex:4\n", "nonsense\n"};
    std::vector<std::string> kept; // what each broken file holds, in order
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Reading: told once, then an empty registry.
        WriteRegistryText(text);
        kept.push_back(text);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key),
                  ERROR_REGISTRY_RECOVERED);
        EXPECT_FALSE(std::filesystem::exists(RegistryFile()));
        // The broken file is out of the way now, so the same call reports a plain missing key: the
        // recovery is told once.
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        // Writing: the broken file goes aside and the change is stored in a
        // new file.
        WriteRegistryText(std::string("# again\n") + text);
        kept.push_back(std::string("# again\n") + text);
        // The code reports the recovery and not a failure: the key is made and its handle can be
        // used, as the next lines do.
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_REGISTRY_RECOVERED);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(SetWide(key, L"IP", std::wstring(L"10.0.0.2", 9)), ERROR_SUCCESS);
        RegCloseKey(key);
        std::wstring out;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
        EXPECT_EQ(QueryWide(key, L"IP", out), ERROR_SUCCESS);
        EXPECT_EQ(out, std::wstring(L"10.0.0.2", 9));
        RegCloseKey(key);
    }
    // Four texts, each met by a read and by a write, leave eight files: registry.broken, then
    // registry.broken.1 to registry.broken.7 in the order they were met.
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::string name =
            RegistryFile() + ".broken" + (i == 0 ? "" : "." + std::to_string(i));
        std::ifstream in(name);
        std::stringstream aside;
        aside << in.rdbuf();
        EXPECT_EQ(aside.str(), kept[i]) << name;
    }
}

// A file that is there but cannot be read is left as it is: every call
// that meets it says so, none moves it or writes over it, and once it is
// gone the registry works as ever.
TEST_F(RegistryTest, UnreadableFileIsLeftAsItIsAndNeverWrittenOver) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        // Looks at the entry itself and does not follow a link, since a link's target would say
        // nothing about whether the link was replaced.
        std::function<bool(const std::string&)> untouched;
    } cases[] = {
        {"a folder", [](const std::string& path) { fs::create_directory(path); },
         [](const std::string& path) { return fs::is_directory(fs::symlink_status(path)); }},
        {"a pipe, which would hold a reader",
         [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); },
         [](const std::string& path) { return fs::is_fifo(fs::symlink_status(path)); }},
        {"a device", [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
         [](const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }},
        {"no leave to read it",
         [](const std::string& path) {
             // The content is well formed, so the mode set next is the one reason to fail. Its
             // length, 8 bytes with the line end, is what the check below expects.
             std::ofstream(path) << "key \"K\"\n";
             ASSERT_EQ(0, chmod(path.c_str(), 0));
         },
         [](const std::string& path) {
             return fs::is_regular_file(path) && fs::file_size(path) == 8 &&
                    fs::status(path).permissions() == fs::perms::none;
         }},
    };
    // The cases put their entry straight into this folder, before any registry call could have
    // made it.
    fs::create_directories(dir_ + "/zaprel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "no leave to read it" && geteuid() == 0)
            continue; // root reads any file
        c.make(RegistryFile());
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key),
                  ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(key, nullptr);
        EXPECT_TRUE(c.untouched(RegistryFile())) << "moved or written over";
        // Being moved aside is for files that were read and found broken, not for those that could
        // not be read.
        EXPECT_FALSE(fs::exists(RegistryFile() + ".broken"));
        fs::remove(RegistryFile());
        key = CreateKey();
        ASSERT_NE(key, nullptr);
        RegCloseKey(key);
        // Clears the name for the next case: mkfifo, for one, fails where a file already exists.
        fs::remove(RegistryFile());
    }
}

TEST_F(RegistryTest, KeyThatCannotBeCreatedFails) {
    // The configuration folder is a file: nothing can be made below it.
    std::string blocked = dir_ + "/blocked";
    std::ofstream(blocked) << "x";
    // Points the registry at a path whose parent is a regular file, so neither the folder nor the
    // file can be made.
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    HKEY key = nullptr;
    EXPECT_NE(
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(key, nullptr);
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ConfigFolderFollowsTheUsersSetting) {
    // An absolute setting is taken as it stands. A relative one is passed over, like one that is
    // not set, and .config under HOME is used.
    struct Case {
        const char* config; // null: unset
        const char* home;
        std::string expected;
    } cases[] = {
        {"/cfg/a", "/home/ann", "/cfg/a/zaprel/registry"},
        {nullptr, "/home/ann", "/home/ann/.config/zaprel/registry"},
        {"relative/dir", "/home/ann", "/home/ann/.config/zaprel/registry"},
        {"", "/home/ann", "/home/ann/.config/zaprel/registry"},
    };
    // HOME belongs to the whole process, so it is put back after the last case.
    std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    for (const Case& c : cases) {
        if (c.config)
            setenv("XDG_CONFIG_HOME", c.config, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", c.home, 1);
        EXPECT_EQ(reg::StoreFile(), c.expected) << (c.config ? c.config : "(unset)");
    }
    setenv("HOME", savedHome.c_str(), 1);
}

// Runs `body` in a child process and waits for it; true when it exited with 0.
template <typename F> pid_t Spawn(F body) {
    // The parent gets the pid at once, so several children can run side by side; Succeeded does
    // the waiting.
    pid_t pid = fork();
    if (pid == 0)
        _exit(body() ? 0 : 1);
    return pid;
}

// Reaps the child, so call it once for each. A child ended by a signal counts as failed, like one
// that exits with another code than 0.
bool Succeeded(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(RegistryTest, ValuesWrittenByOneProcessAreReadByTheNext) {
    // Checks that fail in the child are not counted in the parent: the returned bool is all that
    // reaches it.
    pid_t writer = Spawn([] {
        HKEY key = CreateKey();
        bool ok = SetWide(key, L"IP", std::wstring(L"10.1.2.3", 9)) == ERROR_SUCCESS;
        RegCloseKey(key);
        return ok;
    });
    ASSERT_TRUE(Succeeded(writer));
    // Forked from the test process, which never held the value itself, and only after the writer
    // has ended: what is read here can come only from the file.
    pid_t reader = Spawn([] {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        std::wstring out;
        bool ok =
            QueryWide(key, L"IP", out) == ERROR_SUCCESS && out == std::wstring(L"10.1.2.3", 9);
        RegCloseKey(key);
        return ok;
    });
    EXPECT_TRUE(Succeeded(reader));
}

TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing) {
    const int kProcesses = 4, kValues = 30;
    std::vector<pid_t> writers;
    for (int p = 0; p < kProcesses; ++p) {
        // Each write replaces the whole file. Two processes that both read it, add a value and
        // write it back would drop one of the two unless they take turns. All are started before
        // any is waited for, so that they overlap.
        writers.push_back(Spawn([p] {
            HKEY key = CreateKey();
            bool ok = key != nullptr;
            for (int v = 0; v < kValues && ok; ++v) {
                std::wstring name = L"p" + std::to_wstring(p) + L"v" + std::to_wstring(v);
                // Each value is its own name plus a NUL, so a value stored under the wrong name is
                // noticed too.
                ok = SetWide(key, name.c_str(), name + L'\0') == ERROR_SUCCESS;
            }
            RegCloseKey(key);
            return ok;
        }));
    }
    for (pid_t writer : writers)
        EXPECT_TRUE(Succeeded(writer));

    reg::Store store;
    ASSERT_EQ(reg::LoadStore(store), ERROR_SUCCESS);
    // 4 writers with 30 names each, none shared: 120 values, and a smaller count means a lost
    // write.
    EXPECT_EQ(store.keys[kKey].size(), (size_t)(kProcesses * kValues));
    HKEY key = CreateKey();
    for (int p = 0; p < kProcesses; ++p) {
        for (int v = 0; v < kValues; ++v) {
            std::wstring name = L"p" + std::to_wstring(p) + L"v" + std::to_wstring(v);
            std::wstring out;
            EXPECT_EQ(QueryWide(key, name.c_str(), out), ERROR_SUCCESS);
            EXPECT_EQ(out, name + L'\0');
        }
    }
    RegCloseKey(key);
}

} // namespace
