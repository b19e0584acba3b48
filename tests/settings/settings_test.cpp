// SPDX-License-Identifier: MIT
// The three settings through the real program: restored at start, written by
// Send and the two choosers, kept across a restart, and silent on failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "app/settings.h"
#include "browse/file_chooser.h"
#include "platform/reg/reg_store.h"
#include "platform/window/internal/ui_thread.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/main_window.h"
#include "tests/support/peer.h"
#include "tests/support/test_support.h"
#include "tests/support/utf16.h"

namespace {

// Replaces the settings key with exactly these values (name -> UTF-16 data).
void StoreValues(const std::map<std::wstring, std::vector<BYTE>>& values) {
    // An ASSERT in a helper leaves only the helper, so a test that calls this goes on after a
    // failed store update.
    ASSERT_EQ(reg::UpdateStore([&](reg::Store& store) {
                  auto& key = store.keys[SETTINGS_KEY];
                  // Clearing first makes a value missing from the argument truly absent, whatever
                  // an earlier case stored.
                  key.clear();
                  for (const auto& [name, data] : values)
                      key[name] = {REG_SZ, data};
                  return true;
              }),
              ERROR_SUCCESS);
}

// The stored bytes of a value; empty with `found` false when it is absent.
std::vector<BYTE> StoredBytes(const std::wstring& name, bool* found = nullptr) {
    reg::Store store;
    EXPECT_EQ(reg::LoadStore(store), ERROR_SUCCESS);
    // The lookup may add an empty key, but only to this local copy; nothing is written back to the
    // store.
    auto& key = store.keys[SETTINGS_KEY];
    auto value = key.find(name);
    // Tells an absent value from one stored with no bytes, since both come back as an empty
    // vector.
    if (found)
        *found = value != key.end();
    return value == key.end() ? std::vector<BYTE>{} : value->second.data;
}

// Copies the path on the UI thread, so the read cannot fall in the middle of a change the program
// makes there.
std::wstring BrowsePath() {
    std::wstring path;
    RunOnUiThread([&] { path = g_szBrowsePath; });
    return path;
}

// Picks the entry whose text equals `entry` exactly. An empty list skips the loop and ends in the
// failure below, which is recorded without stopping the caller.
void SelectEntry(HWND chooser, const std::wstring& entry) {
    LRESULT count = SendDlgItemMessageW(chooser, IDC_FILE_LIST, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[MAX_PATH] = {};
        SendDlgItemMessageW(chooser, IDC_FILE_LIST, LB_GETTEXT, i, (LPARAM)text);
        if (entry == text) {
            SendDlgItemMessageW(chooser, IDC_FILE_LIST, LB_SETCURSEL, i, 0);
            return;
        }
    }
    ADD_FAILURE() << "no entry";
}

// A user's session: a recipient sent to, a file picked in `dir`, and `dir`
// confirmed as the store directory.
// Sends with no file chosen yet: the recipient is stored, and the send
// worker answers with its error box, which is acknowledged.
void SendWithoutFile(const std::wstring& recipient) {
    SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_RECIPIENT_IP), recipient.c_str());
    // The command is posted, not sent, so this thread is free to wait for the box and answer it.
    ASSERT_TRUE(uitest::PostCommand(g_hMainDlg, IDM_SEND));
    uitest::MessageBoxInfo box;
    ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Error!"));
    EXPECT_EQ(box.text, L"You must choose file.");
    uitest::AnswerMessageBox(box.id);
    // The box must be gone before the next step: the callers go on to open choosers, and one test
    // later checks that no box is left open.
    ASSERT_TRUE(uitest::WaitUntil([] { return uitest::OpenMessageBoxes().empty(); }));
}

// The order matters. Sending comes first because it expects the complaint about a missing file,
// which a picked file would prevent. Each chooser is then given its starting place beforehand, the
// browse path for the file and the store field for the directory, so confirming needs no
// navigation. `dir` is a device path with a trailing backslash and must hold picked.txt.
void UseTheProgram(const std::wstring& dir, const std::wstring& recipient) {
    SendWithoutFile(recipient);
    RunOnUiThread([&] { wcscpy(g_szBrowsePath, dir.c_str()); });
    HWND chooser = OpenChooser(IDM_SELECT_FILE, L"Choose file");
    ASSERT_TRUE(chooser);
    SelectEntry(chooser, L"picked.txt");
    ASSERT_TRUE(uitest::PressSoftKey(1));
    ASSERT_TRUE(BackAtMainWindow());
    SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), dir.c_str());
    chooser = OpenChooser(IDM_SELECT_DIR, L"Choose directory");
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(uitest::PressSoftKey(1));
    ASSERT_TRUE(BackAtMainWindow());
}

// The restart test passes this suite name in its own filter, so a new name here has to be changed
// there too.
class SettingsTest : public ProgramTest {};

// The download folder of the test's own home, as a device path.
std::wstring Downloads() {
    // With HOME at /tmp/h this gives \tmp\h\Downloads\, ending in the backslash that the store
    // field also shows.
    std::wstring device;
    for (char c : std::string(getenv("HOME")) + "/Downloads/")
        device += c == '/' ? L'\\' : (wchar_t)c;
    return device;
}

TEST_F(SettingsTest, FirstRunShowsTheDownloadFolderAndCreatesNoKey) {
    // No directory chosen yet: the user's download folder stands in, made
    // when missing, and nothing is stored until the user confirms one.
    const std::string downloads = std::string(getenv("HOME")) + "/Downloads";
    RunProgram([&] {
        EXPECT_EQ(MainText(IDC_STORE_PATH), Downloads());
        struct stat st;
        EXPECT_TRUE(stat(downloads.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        EXPECT_EQ(MainText(IDC_RECIPIENT_IP), L"");
        EXPECT_EQ(MainText(IDC_FILE_PATH), L"");
        EXPECT_EQ(BrowsePath(), L"\\");
        // The field already shows a directory at this point, so a missing key proves that showing
        // the default does not store it.
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key),
                  ERROR_FILE_NOT_FOUND);
    });
}

// One test body plays both sessions. The parent finds no ZAPREL_SESSION_DIR, starts this binary
// again with it set, waits, and then checks what a fresh start restores. A separate process
// ensures that nothing can carry over in globals, only through the settings file.
TEST_F(SettingsTest, ValuesSurviveARestart) {
    // The first session runs in a process of its own: this test, started again.
    if (const char* sessionDir = getenv("ZAPREL_SESSION_DIR")) {
        // Points the child at the parent's configuration folder, so what it stores is what the
        // parent's program later reads.
        setenv("XDG_CONFIG_HOME", getenv("ZAPREL_SESSION_CONFIG"), 1);
        std::string narrow = sessionDir;
        RunProgram([&] { UseTheProgram(std::wstring(narrow.begin(), narrow.end()), L"10.0.0.7"); });
        return;
    }
    FixtureTree tree;
    tree.File("picked.txt");
    tree.File("other.txt");
    pid_t first = fork();
    if (first == 0) {
        // The session directory is passed as a device path.
        std::wstring device = tree.Device();
        setenv("ZAPREL_SESSION_CONFIG", config_.c_str(), 1);
        setenv("ZAPREL_SESSION_DIR", std::string(device.begin(), device.end()).c_str(), 1);
        // /proc/self/exe is the running test binary, and the filter limits the child to this one
        // test. The variables set above exist only in the child, so the parent does not take the
        // session branch.
        execl("/proc/self/exe", "settings_test",
              "--gtest_filter=SettingsTest.ValuesSurviveARestart", (char*)nullptr);
        // Reached only if execl fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, and 127 makes the status check below fail.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first session failed";

    RunProgram([&] {
        EXPECT_EQ(MainText(IDC_RECIPIENT_IP), L"10.0.0.7");
        EXPECT_EQ(MainText(IDC_STORE_PATH), tree.Device());
        EXPECT_EQ(MainText(IDC_FILE_PATH), L"") << "the file is picked again after a restart";
        // The browse path keeps the whole file name, although the file field starts empty.
        EXPECT_EQ(BrowsePath(), tree.Device() + L"picked.txt");
        HWND chooser = OpenChooser(IDM_SELECT_FILE, L"Choose file");
        ASSERT_TRUE(chooser);
        // One more than the two files in the tree, which shows that the chooser opened in the
        // folder of the last picked file.
        EXPECT_EQ(SendDlgItemMessageW(chooser, IDC_FILE_LIST, LB_GETCOUNT, 0, 0), 3);
    });
}

// Sizes are UTF-16 units plus a NUL, times two. The address has 15 characters, so 16 units and 32
// bytes; the path has 259, so 520 bytes. In the last text the emoji is one wchar_t but two units:
// 11 units and the NUL make 24 bytes.
TEST_F(SettingsTest, SavedTextsTakeTheirUtf16Size) {
    const std::wstring path259 = L"\\" + std::wstring(257, L'd') + L"\\";
    struct Case {
        const wchar_t* name;
        std::wstring text;
        size_t bytes;
    } cases[] = {
        {L"IP", L"", 2},
        {L"IP", L"123.123.123.123", 32},
        {L"Directory", path259, 520},
        {L"LastFile", L"\\caf\u00e9\U0001F600.txt", 24},
    };
    for (const Case& c : cases) {
        SaveSetting(c.name, c.text.c_str());
        std::vector<BYTE> bytes = StoredBytes(c.name);
        // Stops on a wrong size, so the two index expressions below stay within the vector.
        ASSERT_EQ(bytes.size(), c.bytes) << c.text.size();
        EXPECT_EQ(bytes[bytes.size() - 1], 0);
        EXPECT_EQ(bytes[bytes.size() - 2], 0);
    }
}

TEST_F(SettingsTest, SendStoresTheWholeHostNameAndStartUpRestoresIt) {
    // Three labels of 63 and one of 61 characters with three dots: 189 + 61 + 3 = 253.
    const std::wstring longest = std::wstring(63, L'h') + L"." + std::wstring(63, L'o') + L"." +
                                 std::wstring(63, L's') + L"." + std::wstring(61, L't');
    ASSERT_EQ(longest.size(), 253u);
    RunProgram([&] {
        SendWithoutFile(longest);
        std::u16string units(longest.begin(), longest.end());
        EXPECT_EQ(StoredBytes(L"IP"), Utf16(units + u'\0'));
        // What the next start does: the whole name is back in the field.
        HWND field = GetDlgItem(g_hMainDlg, IDC_RECIPIENT_IP);
        // A different text first, so the name found afterwards can only come from the restore.
        SetWindowTextW(field, L"old");
        RunOnUiThread([] { RestoreSettings(); });
        EXPECT_EQ(MainText(IDC_RECIPIENT_IP), longest);
        EXPECT_EQ(uitest::WidgetText(field), longest);
        // The field shows no more than a host name can hold.
        SetWindowTextW(field, (longest + L"xyz").c_str());
        // 256 characters were set, and the last three are not shown.
        EXPECT_EQ(uitest::WidgetText(field), longest);
    });
}

TEST_F(SettingsTest, RestoresTheTextBeforeTheFirstNulAndOnlyWhatFits) {
    const std::u16string path259 = u"\\" + std::u16string(257, u'p') + u"\\";
    const std::wstring wpath259 = L"\\" + std::wstring(257, L'p') + L"\\";
    // A string of one NUL by length; a plain literal would end at the NUL and add nothing to the
    // data.
    const std::u16string nul(1, u'\0');
    // One program run serves all the cases, so each must reset the store, both fields and the
    // browse path. The expected values mark the limits: 260 units without a NUL give their first
    // 259, while 301 units give nothing.
    RunProgram([&] {
        struct Case {
            const char* what;
            std::map<std::wstring, std::vector<BYTE>> stored;
            std::wstring directory, ip, browsePath;
        } cases[] = {
            {"all three",
             {{L"Directory", Utf16(u"\\in\\" + nul)},
              {L"IP", Utf16(u"10.1.1.1" + nul)},
              {L"LastFile", Utf16(u"\\in\\a.txt" + nul)}},
             L"\\in\\",
             L"10.1.1.1",
             L"\\in\\a.txt"},
            {"259 characters restored whole",
             {{L"Directory", Utf16(path259 + nul)},
              {L"IP", Utf16(u"255.255.255.255" + nul)},
              {L"LastFile", Utf16(path259 + nul)}},
             wpath259,
             L"255.255.255.255",
             wpath259},
            {"data after the NUL ignored",
             {{L"Directory", Utf16(u"\\a\\" + nul + u"junk" + nul)},
              {L"IP", Utf16(u"1.2.3.4" + nul + u"5")}},
             L"\\a\\",
             L"1.2.3.4",
             L"(kept)"},
            {"260 characters without NUL: the first 259",
             {{L"Directory", Utf16(path259 + u"x")}},
             wpath259,
             L"",
             L"(kept)"},
            {"too long to fit: empty, LastFile left alone",
             {{L"Directory", Utf16(std::u16string(300, u'q') + nul)},
              {L"LastFile", Utf16(std::u16string(300, u'q') + nul)}},
             L"",
             L"",
             L"(kept)"},
            {"empty and absent",
             {{L"IP", Utf16(nul)}, {L"LastFile", Utf16(nul)}},
             L"",
             L"",
             L"(kept)"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            StoreValues(c.stored);
            // The marker text shows that an absent or unusable value replaces the field's content
            // instead of leaving it.
            SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), L"old");
            SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_RECIPIENT_IP), L"old");
            RunOnUiThread([] {
                // For LastFile the rule is the opposite: absent, empty or too long leaves the
                // browse path as it was, so this marker must survive.
                wcscpy(g_szBrowsePath, L"(kept)");
                RestoreSettings();
            });
            // No directory restored: the download folder is shown instead.
            EXPECT_EQ(MainText(IDC_STORE_PATH), c.directory.empty() ? Downloads() : c.directory);
            EXPECT_EQ(MainText(IDC_RECIPIENT_IP), c.ip);
            EXPECT_EQ(BrowsePath(), c.browsePath);
        }
    });
}

// Standard error of this process, captured into a file while it lives.
class CapturedErrors {
  public:
    // Works on descriptor 2 itself, so it also catches output that bypasses the stdio stream. The
    // flush sends earlier text to the old target before the switch.
    explicit CapturedErrors(const std::string& file) : file_(file), saved_(dup(2)) {
        std::fflush(stderr);
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~CapturedErrors() { Restore(); }
    // May be called more than once: saved_ becomes -1 after the first call, and later calls only
    // read the file again. The destructor relies on this, and it gives standard error back when a
    // test leaves early.
    std::string Restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        std::ifstream in(file_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string file_;
    int saved_;
};

// A settings file that cannot be used, as a start meets it: the user is told
// once, on standard error and on the status line, and the program works on.
// One start a process: each case is a test of its own.
struct UnusableSettings {
    std::function<void(const std::string& dir)> make;
    std::wstring status;
    std::string line;
    std::function<void(const std::string& dir, const std::wstring& store)> after;
};

void StartWith(const std::string& config, const UnusableSettings& c) {
    const std::string dir = config + "/zaprel";
    std::filesystem::create_directories(dir);
    c.make(dir);
    FixtureTree tree;
    tree.File("picked.txt");
    // In the process's own temporary folder, removed when the tests end.
    CapturedErrors errors(testsupport::TempDirectory() + "/stderr");
    testsupport::RunWinMain([&] {
        ASSERT_TRUE(uitest::WaitForDialog(L"Zaprel"));
        // Once the server has spoken, the status line says what happened.
        EXPECT_TRUE(uitest::WaitUntil([&] { return MainText(IDC_STATUS) == c.status; }));
        EXPECT_EQ(MainText(IDC_RECIPIENT_IP), L"");
        EXPECT_EQ(MainText(IDC_STORE_PATH), Downloads());
        UseTheProgram(tree.Device(), L"10.0.0.9");
        EXPECT_EQ(MainText(IDC_FILE_PATH), tree.Device() + L"picked.txt");
        uitest::PostCommand(g_hMainDlg, IDM_EXIT);
    });
    // Said once, among whatever else the window system writes.
    const std::string told = errors.Restore();
    size_t at = told.find(c.line);
    EXPECT_NE(at, std::string::npos) << told;
    EXPECT_EQ(told.find(c.line, at + 1), std::string::npos) << told;
    c.after(dir, tree.Device());
}

// It is moved aside, and the settings start afresh and are stored anew.
TEST_F(SettingsTest, BrokenFileIsMovedAsideTheUserToldOnceAndTheNextChangeStored) {
    const std::string text = "key \"Software\\\\Velstro\\\\Zaprel\"\r\n  value \"IP\" sz tex";
    StartWith(config_,
              {[&](const std::string& dir) { std::ofstream(dir + "/registry") << text; },
               SETTINGS_RESET_TEXT,
               "zaprel: the settings file could not be read: it was kept as registry.broken "
               "(registry.broken.N when that name is taken) and the settings start afresh\n",
               [&](const std::string& dir, const std::wstring& store) {
                   std::ifstream in(dir + "/registry.broken");
                   EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
                   EXPECT_EQ(StoredBytes(L"IP"), Utf16(std::u16string(u"10.0.0.9") + u'\0'));
                   EXPECT_EQ(StoredBytes(L"Directory"),
                             Utf16(std::u16string(store.begin(), store.end()) + u'\0'));
               }});
}

// It is left as it is, and nothing is saved over it.
TEST_F(SettingsTest, UnreadableFileIsLeftAsItIsTheUserToldOnceAndNothingSaved) {
    StartWith(config_,
              {[](const std::string& dir) { std::filesystem::create_directory(dir + "/registry"); },
               SETTINGS_UNREADABLE_TEXT,
               "zaprel: the settings file cannot be read: it was left as it is, and no setting "
               "is saved until it can be read\n",
               [](const std::string& dir, const std::wstring&) {
                   EXPECT_TRUE(std::filesystem::is_directory(dir + "/registry")) << "written over";
                   EXPECT_FALSE(std::filesystem::exists(dir + "/registry.broken")) << "moved";
               }});
}

// The sentence follows the server's first words whatever they are: also
// while another program holds the port. That state's box goes once the port
// is this copy's.
TEST_F(SettingsTest, BrokenFileIsToldWhileThePortIsTaken) {
    const std::string dir = config_ + "/zaprel";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/registry") << "key \"Software\\\\Velstro\\\\Zaprel\"\n  value";
    auto other = std::make_unique<peer::Listener>();
    ASSERT_TRUE(other->ok());
    CapturedErrors errors(testsupport::TempDirectory() + "/stderr");
    StatusWatch watch;
    testsupport::RunWinMain([&] {
        // The box has the keyboard, not the window.
        uitest::MessageBoxInfo box;
        ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Error!", 20000));
        EXPECT_EQ(box.text, L"Error bind 10048\nPort 2904 is in use by another program.");
        EXPECT_TRUE(uitest::WaitUntil([] { return MainText(IDC_STATUS) == SETTINGS_RESET_TEXT; }));
        std::vector<std::wstring> texts = watch.texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), L"Port 2904 is in use; trying again."),
                  texts.end());
        other.reset();
        EXPECT_TRUE(uitest::WaitUntil([&] { return watch.saw(L"Server running"); }, 20000));
        EXPECT_TRUE(uitest::WaitUntil([] { return uitest::OpenMessageBoxes().empty(); }))
            << "the box still says the port is taken";
        uitest::PostCommand(g_hMainDlg, IDM_EXIT);
    });
    errors.Restore();
}

TEST_F(SettingsTest, AStoreThatCannotBeWrittenIsNeverReported) {
    FixtureTree tree;
    tree.File("picked.txt");
    // The configuration folder is a file: no key can be created below it.
    std::string blocked = config_ + "/blocked";
    // A regular file cannot have entries below it, so creating the settings folder fails whatever
    // the user's rights.
    std::ofstream(blocked) << "x";
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    RunProgram([&] {
        UseTheProgram(tree.Device(), L"10.0.0.9");
        // The choices still take effect in the running program; only storing them fails, and
        // without a message box.
        EXPECT_EQ(MainText(IDC_FILE_PATH), tree.Device() + L"picked.txt");
        EXPECT_EQ(MainText(IDC_STORE_PATH), tree.Device());
        EXPECT_TRUE(uitest::OpenMessageBoxes().empty());
    });
    EXPECT_FALSE(std::filesystem::is_directory(blocked));
}

} // namespace
