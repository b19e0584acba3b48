// SPDX-License-Identifier: MIT
// Who may send, through the real main window: the Menu's three radio items,
// the "Receive" setting, the status line, the "Receive file?" box and the
// desktop's notification.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/reg/reg_store.h"
#include "platform/window/internal/ui_thread.h"
#include "shared/saved_setting.h"
#include "tests/platform/desktop/session_bus.h"
#include "tests/support/files.h"
#include "tests/support/main_window.h"
#include "tests/support/peer.h"
#include "tests/support/utf16.h"

namespace {

const UINT kModeItems[] = {IDM_RECEIVE_EVERYONE, IDM_RECEIVE_ASK, IDM_RECEIVE_OFF};

// A text as the store keeps it, with its terminator; and back.
std::vector<unsigned char> Utf16Data(const wchar_t* text) {
    std::u16string units;
    for (const wchar_t* c = text; *c; ++c)
        units += (char16_t)*c;
    units += u'\0';
    return Utf16(units);
}

std::wstring TextOfUtf16Data(const std::vector<unsigned char>& data) {
    std::wstring text;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        wchar_t c = (wchar_t)(data[i] | (data[i + 1] << 8));
        if (c == L'\0')
            break;
        text += c;
    }
    return text;
}

void StoreReceive(const wchar_t* word) {
    ASSERT_EQ(reg::UpdateStore([&](reg::Store& store) {
                  store.keys[SETTINGS_KEY][L"Receive"] = {REG_SZ, Utf16Data(word)};
                  return true;
              }),
              ERROR_SUCCESS);
}

// The "Receive" value as stored, "" when there is none.
std::wstring StoredReceive() {
    reg::Store store;
    EXPECT_EQ(reg::LoadStore(store), ERROR_SUCCESS);
    auto& key = store.keys[SETTINGS_KEY];
    auto value = key.find(L"Receive");
    if (value == key.end())
        return L"";
    return TextOfUtf16Data(value->second.data);
}

// The one radio item marked, 0 when not exactly one is (or one is drawn as
// something else than a radio item).
UINT MarkedMode() {
    UINT marked = 0;
    for (UINT id : kModeItems) {
        bool radio = false;
        if (uitest::MenuItemChecked(g_hCommandMenu, id, &radio) == 1) {
            if (marked || !radio)
                return 0;
            marked = id;
        }
    }
    return marked;
}

// Whether the copy listens and is announced, and nothing else holds the port.
bool Listening() {
    return !Port2904Free() && nearbytest::Announced().on;
}

bool NotListening() {
    return Port2904Free() && !nearbytest::Announced().on;
}

class Modes : public ProgramTest {};

struct Start {
    const char* name;
    const wchar_t* stored; // null: none
    UINT marked;
    const wchar_t* status;
    bool listening;
};

void PrintTo(const Start& s, std::ostream* out) {
    *out << s.name;
}

class ModeAtStart : public ProgramTest, public ::testing::WithParamInterface<Start> {};

// The mode kept is in force from the start: marked, said, and the port open
// or not; a word the program does not know reads as everyone, and stays as
// it was stored.
TEST_P(ModeAtStart, IsMarkedSaidAndInForce) {
    const Start& s = GetParam();
    if (s.stored)
        StoreReceive(s.stored);
    RunProgram([&] {
        EXPECT_EQ(MarkedMode(), s.marked);
        EXPECT_EQ(MainText(IDC_STATUS), s.status);
        EXPECT_TRUE(uitest::WaitUntil(s.listening ? Listening : NotListening));
        EXPECT_EQ(StoredReceive(), s.stored ? s.stored : L"");
    });
}

INSTANTIATE_TEST_SUITE_P(
    Stored, ModeAtStart,
    ::testing::Values(Start{"None", nullptr, IDM_RECEIVE_EVERYONE, L"Server running", true},
                      Start{"Everyone", L"everyone", IDM_RECEIVE_EVERYONE, L"Server running", true},
                      Start{"Ask", L"ask", IDM_RECEIVE_ASK, L"Server running, asks first", true},
                      Start{"Off", L"off", IDM_RECEIVE_OFF, L"Receiving is off", false},
                      Start{"Unknown", L"sometimes", IDM_RECEIVE_EVERYONE, L"Server running",
                            true}),
    [](const ::testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

// Chosen in the Menu, a mode is marked, stored and in force at once. With
// receiving off another program may take the port, and sending works; on
// again, the copy listens again.
TEST_F(Modes, ChosenInTheMenu) {
    TempDir from;
    WriteFile(from.path() + "out.txt", "hello");
    RunProgram([&] {
        ASSERT_TRUE(uitest::TriggerMenuItem(g_hCommandMenu, IDM_RECEIVE_OFF));
        EXPECT_TRUE(uitest::WaitUntil([] { return MarkedMode() == IDM_RECEIVE_OFF; }));
        EXPECT_TRUE(uitest::WaitUntil([] { return MainText(IDC_STATUS) == L"Receiving is off"; }));
        EXPECT_TRUE(uitest::WaitUntil(NotListening));
        EXPECT_EQ(StoredReceive(), L"off");
        {
            peer::Listener other;
            ASSERT_TRUE(other.ok());
            SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_FILE_PATH),
                           DevicePath(from.path() + "out.txt").c_str());
            SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_RECIPIENT_IP), L"127.0.0.1");
            StatusWatch watch;
            ASSERT_TRUE(uitest::PostCommand(g_hMainDlg, IDC_SEND));
            int fd = other.Accept();
            ASSERT_GE(fd, 0);
            EXPECT_EQ(peer::ReadAll(fd), Header("out.txt", 5) + "hello");
            peer::Close(fd);
            EXPECT_TRUE(uitest::WaitUntil([&] { return watch.saw(L"File sent."); }));
        }

        ASSERT_TRUE(uitest::TriggerMenuItem(g_hCommandMenu, IDM_RECEIVE_ASK));
        EXPECT_TRUE(uitest::WaitUntil([] { return MarkedMode() == IDM_RECEIVE_ASK; }));
        EXPECT_TRUE(uitest::WaitUntil(
            [] { return MainText(IDC_STATUS) == L"Server running, asks first"; }));
        EXPECT_TRUE(uitest::WaitUntil(Listening));
        EXPECT_EQ(StoredReceive(), L"ask");

        ASSERT_TRUE(uitest::TriggerMenuItem(g_hCommandMenu, IDM_RECEIVE_EVERYONE));
        EXPECT_TRUE(uitest::WaitUntil([] { return MarkedMode() == IDM_RECEIVE_EVERYONE; }));
        EXPECT_TRUE(uitest::WaitUntil([] { return MainText(IDC_STATUS) == L"Server running"; }));
        EXPECT_EQ(StoredReceive(), L"everyone");
        EXPECT_TRUE(Listening());
    });
}

// The box says who (by the nearby name when one is known) and what; Accept
// takes the file, Escape declines it: the sender sees a reset and nothing is
// stored.
TEST_F(Modes, TheBoxAsksWhoSendsWhat) {
    StoreReceive(L"ask");
    TempDir store;
    nearbytest::Appear(L"beta", L"127.0.0.1");
    const std::string data = Pattern(2048, 5);
    RunProgram([&] {
        SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), store.device().c_str());
        int fd = peer::Connect();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(peer::SendAll(fd, Header("photo.jpg", 2048)));
        uitest::MessageBoxInfo box;
        ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Receive file?"));
        EXPECT_EQ(box.text, L"beta (127.0.0.1) wants to send photo.jpg (2.0 KiB).");
        EXPECT_EQ(uitest::MessageBoxButtons(box.id),
                  (std::vector<std::wstring>{L"Accept", L"Decline"}));
        EXPECT_FALSE(FileExists(store.path() + "photo.jpg"));
        StatusWatch watch;
        ASSERT_TRUE(uitest::PressMessageBoxButton(box.id, L"Accept"));
        ASSERT_TRUE(peer::SendAll(fd, data) && peer::EndSending(fd));
        EXPECT_EQ(peer::EndOf(fd), peer::End::Closed);
        peer::Close(fd);
        EXPECT_TRUE(uitest::WaitUntil([&] { return watch.saw(L"File received."); }));

        int other = peer::ConnectFrom("127.0.0.2");
        ASSERT_GE(other, 0);
        ASSERT_TRUE(peer::SendAll(other, Header("b.txt", 5)));
        ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Receive file?"));
        EXPECT_EQ(box.text, L"127.0.0.2 wants to send b.txt (5 bytes).");
        ASSERT_TRUE(uitest::PressMessageBoxKey(box.id, VK_ESCAPE));
        EXPECT_EQ(peer::EndOf(other), peer::End::Reset);
        peer::Close(other);
        EXPECT_TRUE(uitest::WaitUntil([&] { return watch.saw(L"File not received."); }));
        EXPECT_TRUE(uitest::WaitUntil([] { return uitest::OpenMessageBoxes().empty(); }));
    });
    EXPECT_TRUE(ReadFile(store.path() + "photo.jpg") == data);
    EXPECT_FALSE(FileExists(store.path() + "b.txt"));
    EXPECT_FALSE(FileExists(store.path() + "b.txt.part"));
}

// A copy that sends to one that declines sees "File not sent.".
TEST_F(Modes, ASenderSeesItsFileDeclined) {
    StoreReceive(L"ask");
    TempDir from, store;
    WriteFile(from.path() + "photo.jpg", Pattern(300000, 3));
    RunProgram([&] {
        SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), store.device().c_str());
        SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_FILE_PATH),
                       (from.device() + L"photo.jpg").c_str());
        SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_RECIPIENT_IP), L"127.0.0.1");
        StatusWatch watch;
        ASSERT_TRUE(uitest::PostCommand(g_hMainDlg, IDC_SEND));
        uitest::MessageBoxInfo box;
        ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Receive file?"));
        ASSERT_TRUE(uitest::PressMessageBoxButton(box.id, L"Decline"));
        EXPECT_TRUE(uitest::WaitUntil([&] {
            return watch.saw(L"File not sent.") && watch.saw(L"File not received.") && ShowsIdle();
        }));
        EXPECT_FALSE(watch.saw(L"File sent."));
        // The sender's one box says why; the receiver shows none.
        ASSERT_TRUE(uitest::WaitForMessageBox(&box, L"Error!"));
        EXPECT_EQ(box.text, L"The receiver did not keep the file: it refused it or could not "
                            L"store it.");
        EXPECT_EQ(uitest::OpenMessageBoxes().size(), 1u);
    });
    EXPECT_FALSE(FileExists(store.path() + "photo.jpg"));
    EXPECT_FALSE(FileExists(store.path() + "photo.jpg.part"));
}

// Behind the user's back the desktop asks too; its answer answers the box,
// and the notification goes with the box.
TEST_F(Modes, TheDesktopAsksWhenTheWindowIsNotInFront) {
    EnsureApplication();
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.running());
    StandInNotifications server(bus.address());
    ASSERT_TRUE(server.registered());
    StoreReceive(L"ask");
    TempDir store;
    RunProgram([&] {
        SetWindowTextW(GetDlgItem(g_hMainDlg, IDC_STORE_PATH), store.device().c_str());
        RunOnUiThread([] { QApplication::setActiveWindow(nullptr); });
        ASSERT_FALSE(uitest::ScreenActive());
        int fd = peer::Connect();
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(peer::SendAll(fd, Header("a.txt", 5)));
        ASSERT_TRUE(uitest::WaitUntil([&] { return !server.shown().empty(); }, 10000));
        ShownNotification n = server.shown().front();
        EXPECT_EQ("Receive file?", n.summary);
        EXPECT_EQ("127.0.0.1 wants to send a.txt (5 bytes).", n.body);
        EXPECT_EQ((QStringList{"yes", "Accept", "no", "Decline"}), n.actions);
        EXPECT_EQ(uitest::OpenMessageBoxes().size(), 1u) << "the box asks as well";
        server.invokeAction(n.id, "yes");
        EXPECT_TRUE(uitest::WaitUntil([] { return uitest::OpenMessageBoxes().empty(); }));
        ASSERT_TRUE(peer::SendAll(fd, "hello") && peer::EndSending(fd));
        EXPECT_EQ(peer::EndOf(fd), peer::End::Closed);
        peer::Close(fd);
        EXPECT_TRUE(uitest::WaitUntil([&] { return server.closed() == std::vector<uint>{n.id}; }));
    });
    EXPECT_EQ(ReadFile(store.path() + "a.txt"), "hello");
}

} // namespace
