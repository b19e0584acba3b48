// SPDX-License-Identifier: MIT
// Receive notifications against a stand-in notification server on a private
// session bus.
#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "platform/desktop/application_id.h"
#include "platform/desktop/notify.h"
#include "platform/desktop/receive_notice.h"
#include "platform/testing.h"
#include "tests/platform/desktop/session_bus.h"
#include "tests/support/test_support.h"

namespace {

const char kStore[] = "/srv/in";

// Reports one finished receive the way a caller of the notify function would, with a full
// backslash path under the store directory. A name such as a.txt becomes \srv\in\a.txt, which the
// openers later see as /srv/in/a.txt. The result is whether the request was accepted, not whether
// anything was shown: it is true even when no server exists.
bool TellReceive(const std::wstring& name, bool complete, ULONGLONG declared, ULONGLONG arrived) {
    std::wstring path = L"\\srv\\in\\" + name;
    SHRECEIVEINFO info = {};
    info.cbSize = sizeof(info);
    info.fComplete = complete;
    info.pszFile = path.c_str();
    info.cbDeclared = declared;
    info.cbArrived = arrived;
    return SHNotifyReceive(nullptr, &info);
}

// The bus is a member while each server is a local of its test body, so a server goes away before
// the bus it is registered on.
class Notifications : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::EnsureApplication();
        REQUIRE_SESSION_BUS(bus);
    }
    // Waits until the server has shown `count` notifications.
    bool WaitShown(StandInNotifications& server, size_t count) {
        // At least count, not exactly: a surplus notification passes here, so tests that care
        // about the number compare the size of the list themselves.
        return ServeUntil([&] { return server.shown().size() >= count; });
    }
    PrivateSessionBus bus;
};

TEST_F(Notifications, OneReceiveTellsNameSizeAndDirectory) {
    StandInNotifications server(bus.address());
    ASSERT_TRUE(server.registered());
    EXPECT_TRUE(TellReceive(L"report.pdf", true, 700, 700));
    ASSERT_TRUE(WaitShown(server, 1));
    ShownNotification n = server.shown().front();
    EXPECT_EQ("Zaprel", n.appName);
    EXPECT_EQ("File received", n.summary);
    EXPECT_TRUE(n.body.contains("report.pdf")) << n.body.toStdString();
    EXPECT_TRUE(n.body.contains("700 bytes")) << n.body.toStdString();
    EXPECT_TRUE(n.body.contains(kStore)) << n.body.toStdString();
    // Actions are a flat list of pairs, a key and then its label. The key is what comes back when
    // the user picks one, so the keys here must match those given to invokeAction in the tests
    // below.
    EXPECT_EQ((QStringList{"open", "Open", "open-folder", "Open folder"}), n.actions);
    // The desktop finds the entry and its icon by the application id.
    EXPECT_EQ(ApplicationId(), n.hints.value("desktop-entry").toString());
    EXPECT_EQ(ApplicationId(), n.appIcon);
}

TEST_F(Notifications, FailedReceiveTellsHowManyBytesArrived) {
    StandInNotifications server(bus.address());
    ASSERT_TRUE(server.registered());
    // The two sizes differ so that the text shows which is which: 1234 arrived out of 5000
    // declared.
    TellReceive(L"big.iso", false, 5000, 1234);
    ASSERT_TRUE(WaitShown(server, 1));
    ShownNotification n = server.shown().front();
    EXPECT_EQ("File not received", n.summary);
    EXPECT_TRUE(n.body.contains("big.iso")) << n.body.toStdString();
    EXPECT_TRUE(n.body.contains("1234 of 5000 bytes arrived")) << n.body.toStdString();
    EXPECT_EQ((QStringList{"open-folder", "Open folder"}), n.actions) << "nothing whole to open";
}

// Twelve receives ending together give one summary; a later receive is told
// on its own, so nothing else came of the burst before it.
TEST_F(Notifications, BurstGivesOneSummary) {
    StandInNotifications server(bus.address());
    ASSERT_TRUE(server.registered());
    // Nothing serves events between these calls, so all twelve are reported before the test waits
    // for the first notification.
    for (int i = 0; i < 12; ++i)
        TellReceive(L"photo" + std::to_wstring(i) + L".jpg", true, 10, 10);
    // The summary must be on show before the next receive is told; otherwise later.txt could be
    // counted into the same batch.
    ASSERT_TRUE(WaitShown(server, 1));
    TellReceive(L"later.txt", true, 5, 5);
    ASSERT_TRUE(WaitShown(server, 2));
    std::vector<ShownNotification> shown = server.shown();
    EXPECT_EQ("12 files received", shown[0].summary);
    EXPECT_EQ((QStringList{"open-folder", "Open folder"}), shown[0].actions)
        << "no one file to open";
    EXPECT_TRUE(shown[0].body.contains("photo0.jpg")) << shown[0].body.toStdString();
    EXPECT_EQ("File received", shown[1].summary);
    EXPECT_TRUE(shown[1].body.contains("later.txt"));
    // Exactly two in all: one for the twelve photos and one for later.txt.
    EXPECT_EQ(2u, shown.size());
}

// "Open folder" on the summary opens the store directory selecting the whole
// files; other actions and notifications of others open nothing.
TEST_F(Notifications, OpenFolderActionOpensTheStoreDirectory) {
    StandInNotifications server(bus.address());
    ASSERT_TRUE(server.registered());
    std::mutex lock;
    std::vector<std::pair<std::string, std::vector<std::string>>> opened;
    desktoptest::SetFolderOpener(
        [&](const std::string& dir, const std::vector<std::string>& files) {
            std::lock_guard<std::mutex> guard(lock);
            opened.emplace_back(dir, files);
        });
    // A file opened by mistake lands in the same list under a telltale entry, so it breaks the
    // count of one below instead of going unnoticed.
    desktoptest::SetFileOpener([&](const std::string& file) {
        std::lock_guard<std::mutex> guard(lock);
        opened.emplace_back(file, std::vector<std::string>{"(opened as a file)"});
    });
    TellReceive(L"a.txt", true, 3, 3);
    // The failed receive in the middle must not be selected in the folder: of a, b and c only
    // a.txt and c.txt are expected.
    TellReceive(L"b.txt", false, 3, 1);
    TellReceive(L"c.txt", true, 3, 3);
    ASSERT_TRUE(WaitShown(server, 1));
    uint id = server.shown().front().id;
    server.invokeAction(id, "open-folder-not");
    server.invokeAction(id, "open"); // not offered for three files
    // No notification with this id has been shown, so the valid action key alone must not open
    // anything.
    server.invokeAction(id + 100, "open-folder");
    server.invokeAction(id, "open-folder");
    // Takes the lock for the moment of reading only. The wait below runs without holding it, since
    // an opener needs the same lock to record its call.
    auto count = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return opened.size();
    };
    ASSERT_TRUE(ServeUntil([&] { return count() >= 1; }));
    // The three signals arrive in order: once the last is served, the first two were too.
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(kStore, opened[0].first);
    EXPECT_EQ((std::vector<std::string>{"/srv/in/a.txt", "/srv/in/c.txt"}), opened[0].second);
    // The openers hold references to the locals of this test, so they are taken out before those
    // go.
    desktoptest::SetFolderOpener(nullptr);
    desktoptest::SetFileOpener(nullptr);
}

// "Open" on the notification of one whole file opens that file, and only
// from its own notification.
TEST_F(Notifications, OpenActionOpensTheOneFileReceived) {
    StandInNotifications server(bus.address());
    ASSERT_TRUE(server.registered());
    std::mutex lock;
    std::vector<std::string> opened;
    desktoptest::SetFileOpener([&](const std::string& file) {
        std::lock_guard<std::mutex> guard(lock);
        opened.push_back(file);
    });
    // The prefix tells a folder opened by mistake from the file that is expected.
    desktoptest::SetFolderOpener([&](const std::string& dir, const std::vector<std::string>&) {
        std::lock_guard<std::mutex> guard(lock);
        opened.push_back("folder " + dir);
    });
    TellReceive(L"report.pdf", true, 700, 700);
    ASSERT_TRUE(WaitShown(server, 1));
    uint id = server.shown().front().id;
    // The wrong id goes first, so that by the time the right one has opened the file a wrong
    // opening would be in the list as well.
    server.invokeAction(id + 100, "open");
    server.invokeAction(id, "open");
    auto count = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return opened.size();
    };
    ASSERT_TRUE(ServeUntil([&] { return count() >= 1; }));
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ((std::vector<std::string>{"/srv/in/report.pdf"}), opened);
    }
    desktoptest::SetFileOpener(nullptr);
    desktoptest::SetFolderOpener(nullptr);
}

// Calls from a worker while this (UI) thread is blocked and serves nothing:
// the call returns all the same. Then, with no server or no bus at all, the
// receive is dropped without an error.
void TellFromWorkerWhileUiThreadBlocks() {
    // These locals are shared with the worker by reference, so the worker has to be joined before
    // the function returns.
    std::mutex lock;
    std::condition_variable done;
    bool returned = false;
    std::thread worker([&] {
        EXPECT_TRUE(TellReceive(L"lost.txt", true, 1, 1));
        std::lock_guard<std::mutex> guard(lock);
        returned = true;
        done.notify_all();
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        // Blocks the thread without serving events, which is the point: a notify call that needed
        // this thread would run into the 20 seconds. The predicate also covers a worker that is
        // done before the wait begins.
        EXPECT_TRUE(done.wait_for(guard, std::chrono::seconds(20), [&] { return returned; }));
    }
    // The guard is released before the join. After a timeout the worker still needs the lock to
    // set its flag, and a join with the lock held would never end.
    worker.join();
    // Now events are served and the batch may finish. The count is compared with exactly 1, so
    // this helper relies on no earlier batch being counted.
    EXPECT_TRUE(ServeUntil([] { return desktoptest::BatchesDone() == 1; }));
}

// A server that starts later is told about the next receive, and only that one.
TEST_F(Notifications, NoServerDropsQuietlyAndALaterServerIsUsed) {
    TellFromWorkerWhileUiThreadBlocks();
    // Registered only after the batch with lost.txt is done, so the single notification expected
    // below proves that the dropped one was not kept for later.
    StandInNotifications server(bus.address());
    ASSERT_TRUE(server.registered());
    TellReceive(L"found.txt", true, 1, 1);
    ASSERT_TRUE(WaitShown(server, 1));
    std::vector<ShownNotification> shown = server.shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_TRUE(shown[0].body.contains("found.txt"));
}

// ---- Questions ----

QUESTIONBOXW Question() {
    // The texts are string literals, so the pointers stay valid in the returned copy. The name
    // carries markup on purpose, to show whether it is escaped on the way to the server.
    QUESTIONBOXW q = {};
    q.cbSize = sizeof q;
    q.pszText = L"<b>beta</b> (192.0.2.7) wants to send photo.jpg (3.2 MB).";
    q.pszCaption = L"Receive file?";
    q.pszYes = L"Accept";
    q.pszNo = L"Decline";
    return q;
}

// Asks with the same caption and answers as the box from Question. A body replaces only the text;
// without one the default text is used.
bool AskDesktop(HQUESTIONBOX box, LPCWSTR body = nullptr) {
    QUESTIONBOXW q = Question();
    if (body)
        q.pszText = body;
    SHQUESTIONINFO info = {};
    info.cbSize = sizeof info;
    info.hBox = box;
    info.pszSummary = q.pszCaption;
    info.pszBody = q.pszText;
    info.pszYes = q.pszYes;
    info.pszNo = q.pszNo;
    return SHNotifyQuestion(nullptr, &info);
}

// Asked behind the user's back, the desktop shows the question with the
// box's answers; picking one answers the box, and the notification goes
// once the program takes it back.
TEST_F(Notifications, QuestionAnswersItsBoxUntilWithdrawn) {
    // This server reads markup, so the body is expected with its angle brackets escaped.
    StandInNotifications server(bus.address(), true);
    ASSERT_TRUE(server.registered());
    // The desktop is asked only while no window of the program is active, so any active window is
    // cleared before asking.
    QApplication::setActiveWindow(nullptr);
    QUESTIONBOXW q = Question();
    HQUESTIONBOX box = OpenQuestionBoxW(&q);
    ASSERT_TRUE(box);
    EXPECT_TRUE(AskDesktop(box));
    ASSERT_TRUE(WaitShown(server, 1));
    ShownNotification n = server.shown().front();
    EXPECT_EQ("Receive file?", n.summary);
    EXPECT_EQ("&lt;b&gt;beta&lt;/b&gt; (192.0.2.7) wants to send photo.jpg (3.2 MB).", n.body)
        << "the server reads markup: the text stays as it is";
    EXPECT_EQ((QStringList{"yes", "Accept", "no", "Decline"}), n.actions);
    // Urgency 2 is critical in the desktop notification specification.
    EXPECT_EQ(2, n.hints.value("urgency").toInt());
    server.invokeAction(n.id, "no");
    // The answer arrives as a signal from the bus, so the box is polled with a zero wait while
    // events are served between the polls.
    EXPECT_TRUE(ServeUntil([&] { return WaitQuestionBox(box, 0) == IDNO; }));
    EXPECT_TRUE(ServeUntil([] { return uitest::OpenMessageBoxes().empty(); }));
    // Checked before the withdrawal: answering closes the box on screen but leaves the
    // notification up until SHWithdrawQuestion is called.
    EXPECT_TRUE(server.closed().empty()) << "the program takes it back, not the desktop";
    EXPECT_TRUE(SHWithdrawQuestion(box));
    EXPECT_TRUE(ServeUntil([&] { return server.closed() == std::vector<uint>{n.id}; }));
    CloseQuestionBox(box);
}

// With the program in front the user sees the box: the desktop is not asked.
TEST_F(Notifications, QuestionInFrontIsNotAsked) {
    StandInNotifications server(bus.address());
    ASSERT_TRUE(server.registered());
    QWidget front;
    front.show();
    front.activateWindow();
    ASSERT_TRUE(ServeUntil([&] { return QApplication::activeWindow() == &front; }));
    QUESTIONBOXW q = Question();
    HQUESTIONBOX seen = OpenQuestionBoxW(&q);
    ASSERT_TRUE(seen);
    // True although nothing is shown: leaving the question to the visible box counts as handled,
    // not as a failure.
    EXPECT_TRUE(AskDesktop(seen));
    // A question asked behind the user's back after it is the first shown.
    CloseQuestionBox(seen);
    front.hide();
    QApplication::setActiveWindow(nullptr);
    ASSERT_TRUE(ServeUntil([] { return QApplication::activeWindow() == nullptr; }));
    q.pszText = L"gamma wants to send x.txt (5 bytes).";
    HQUESTIONBOX unseen = OpenQuestionBoxW(&q);
    ASSERT_TRUE(unseen);
    EXPECT_TRUE(AskDesktop(unseen, q.pszText));
    ASSERT_TRUE(WaitShown(server, 1));
    // Had the question for the first box reached the server, its text about photo.jpg would be at
    // the front instead.
    EXPECT_EQ("gamma wants to send x.txt (5 bytes).", server.shown().front().body);
    CloseQuestionBox(unseen);
    // The box was closed above, so its handle no longer names an open question and the request is
    // refused.
    EXPECT_FALSE(AskDesktop(seen)) << "an unknown box";
    EXPECT_FALSE(SHNotifyQuestion(nullptr, nullptr));
}

// Uses no fixture, so no private bus is started and the application has to be ensured here.
TEST(NotificationsWithoutBus, DroppedQuietly) {
    testsupport::EnsureApplication();
    TellFromWorkerWhileUiThreadBlocks();
}

TEST(NotificationsRequest, MalformedRequestIsRefused) {
    // Starts zeroed, then gains its size: each call lacks one more basic thing, first the struct,
    // then cbSize, then the file.
    SHRECEIVEINFO info = {};
    EXPECT_FALSE(SHNotifyReceive(nullptr, nullptr));
    EXPECT_FALSE(SHNotifyReceive(nullptr, &info)) << "no cbSize";
    info.cbSize = sizeof(info);
    EXPECT_FALSE(SHNotifyReceive(nullptr, &info)) << "no file";
}

// ---- Texts ----

ReceiveNotice Notice(const char* name, bool complete, quint64 declared, quint64 arrived) {
    ReceiveNotice n;
    n.complete = complete;
    n.name = QString::fromUtf8(name);
    n.directory = QStringLiteral("/home/ann/In");
    n.file = n.directory + '/' + n.name;
    n.declared = declared;
    n.arrived = arrived;
    return n;
}

// A receive turned down before any byte came: 1 << 50 bytes declared, which is 1.0 PiB, and 0
// arrived. The reason is set, so the text gives it in place of the count of bytes.
ReceiveNotice Refused(const char* name, const char* reason) {
    ReceiveNotice n = Notice(name, false, 1ull << 50, 0);
    n.reason = QString::fromUtf8(reason);
    return n;
}

// One batch and the exact texts expected of it. The markup flag stands for a server that reads
// markup, where names have to be escaped.
struct TextCase {
    const char* what;
    std::vector<ReceiveNotice> batch;
    bool markup;
    const char* summary;
    const char* body;
};

TEST(NotificationText, SummaryAndBody) {
    // Two more than the five names a text lists, so f0 to f4 are named and f5 and f6 become "2
    // more".
    std::vector<ReceiveNotice> seven;
    for (int i = 0; i < 7; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%d", i);
        seven.push_back(Notice(name, true, 1, 1));
    }
    // Sizes count in powers of 1024: 1288490189 / 1073741824 is 1.2, hence "1.2 GB". In a mixed
    // batch the whole files make the summary and the failed ones a first line of the body, as with
    // 1 received and 2 not; when all failed, their number moves into the summary.
    std::vector<TextCase> cases = {
        {"one whole",
         {Notice("a.txt", true, 700, 700)},
         false,
         "File received",
         "a.txt, 700 bytes\nin /home/ann/In"},
        {"one large",
         {Notice("a.iso", true, 1288490189, 1288490189)},
         false,
         "File received",
         "a.iso, 1.2 GB\nin /home/ann/In"},
        {"one short",
         {Notice("a.txt", false, 700, 0)},
         false,
         "File not received",
         "a.txt\n0 of 700 bytes arrived"},
        {"one refused, and why",
         {Refused("a.iso",
                  "Cannot open file\nNot enough free space in the store folder for 1.0 PiB.")},
         false,
         "File not received",
         "a.iso\nCannot open file\nNot enough free space in the store folder for 1.0 PiB."},
        {"markup escapes names",
         {Notice("<b>&.txt", true, 1, 1)},
         true,
         "File received",
         "&lt;b&gt;&amp;.txt, 1 byte\nin /home/ann/In"},
        {"no markup keeps names",
         {Notice("<b>&.txt", true, 1, 1)},
         false,
         "File received",
         "<b>&.txt, 1 byte\nin /home/ann/In"},
        {"many, names listed up to five", seven, false, "7 files received",
         "f0, f1, f2, f3, f4 and 2 more\nin /home/ann/In"},
        {"mixed",
         {Notice("a", true, 1, 1), Notice("b", false, 2, 1), Notice("c", false, 2, 0)},
         false,
         "1 file received",
         "2 files not received\na, b, c\nin /home/ann/In"},
        {"all failed",
         {Notice("a", false, 2, 1), Notice("b", false, 2, 1)},
         false,
         "2 files not received",
         "a, b\nin /home/ann/In"},
    };
    for (const TextCase& c : cases) {
        NoticeText text = TextOfNotices(c.batch, c.markup);
        EXPECT_EQ(c.summary, text.summary.toStdString()) << c.what;
        EXPECT_EQ(c.body, text.body.toStdString()) << c.what;
    }
}

} // namespace
