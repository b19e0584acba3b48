// SPDX-License-Identifier: MIT
// The program's command line and its start without a display, as a person
// meets them: the real binary in a process of its own, its exit status and
// what it writes.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// `code` means something only when `normalExit` is true. That is false after a crash, a timeout or
// a failed start.
struct Finished {
    bool normalExit;
    int code;
    std::string out, err;
};

// The pointers are not owned; the tests fill them with string literals, which outlive every run.
struct EnvSetting {
    const char* name;
    const char* value;
};

// Runs the program with no display named unless `environment` names one.
Finished RunZaprel(const QStringList& arguments, const std::vector<EnvSetting>& environment = {},
                   const QString& directory = {}) {
    // The rest of the environment is passed on, so the program inherits the folders that were set
    // up for this test process.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Any one of these left over from the machine or the test run could give the program a
    // display, and the cases without one would test nothing.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // This comes after the removal, so a case can put back exactly the variable it needs. An empty
    // value leaves the variable set but empty, which is not the same as removed: the "empty
    // DISPLAY" case relies on that.
    for (const EnvSetting& setting : environment)
        env.insert(QString::fromLatin1(setting.name), QString::fromLatin1(setting.value));
    QProcess process;
    process.setProcessEnvironment(env);
    if (!directory.isEmpty())
        process.setWorkingDirectory(directory);
    process.start(QStringLiteral(ZAPREL_BINARY), arguments);
    // False after 20 seconds, and also when the program could not be started.
    bool finished = process.waitForFinished(20000);
    if (!finished) {
        // A program that hangs is killed and waited for, so it does not outlive the test and its
        // output so far can still be read.
        process.kill();
        process.waitForFinished(5000);
    }
    // `finished` is needed beside the exit status, because QProcess reports NormalExit for a
    // process that never started. The two outputs are read after the end and are kept apart by the
    // default channel mode.
    return {finished && process.exitStatus() == QProcess::NormalExit, process.exitCode(),
            process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// Builds the path only and creates nothing, so it also serves for names that must not exist, such
// as missing.txt.
std::string Fixture(const char* name) {
    return testsupport::TempDirectory() + "/" + name;
}

// Makes one path of each kind the program tells apart: a regular file, a directory and a FIFO.
// mkdir and mkfifo fail on a name that exists, so this can run only once per temporary directory.
void MakeFixture() {
    testsupport::EnsureApplication();
    QFile file(QString::fromStdString(Fixture("photo.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("bytes");
    // Closing writes out the buffered bytes before another process looks at the file.
    file.close();
    ASSERT_EQ(0, mkdir(Fixture("folder").c_str(), 0700));
    ASSERT_EQ(0, mkfifo(Fixture("pipe").c_str(), 0600));
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
    Finished version = RunZaprel({QStringLiteral("--version")});
    EXPECT_TRUE(version.normalExit);
    EXPECT_EQ(0, version.code);
    EXPECT_EQ("Zaprel 1.1\n", version.out);
    EXPECT_EQ("", version.err);

    Finished help = RunZaprel({QStringLiteral("--help")});
    EXPECT_TRUE(help.normalExit);
    EXPECT_EQ(0, help.code);
    EXPECT_EQ("", help.err);
    EXPECT_EQ(help.out, RunZaprel({QStringLiteral("-h")}).out) << "-h is --help";
    // rfind with position 0 can match only at the very start, so this tests that the text begins
    // with the usage line.
    EXPECT_EQ(0u, help.out.rfind("Usage: zaprel [FILE...]\n", 0)) << help.out;
    // What it does, the port, where settings and received files live.
    for (const char* part :
         {"single files", "TCP port 2904", "~/.config/zaprel/registry", "~/Downloads", "--version"})
        EXPECT_NE(std::string::npos, help.out.find(part)) << part;
}

// Every wrong command line gets one line on standard error that says what is
// wrong, and status 2, with or without a display; Qt's own options are not
// taken either. (A file argument the program leaves out is no wrong command
// line: the window says so, see below.)
TEST(CommandLine, WrongArgumentsSayWhatIsWrongWithStatusTwo) {
    MakeFixture();
    const std::string file = Fixture("photo.jpg");
    const std::string usage = "; zaprel --help shows the usage\n";
    struct Case {
        QStringList arguments;
        std::string said;
    };
    const Case cases[] = {
        {{QStringLiteral("--bogus")}, "zaprel: unknown option --bogus" + usage},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen")},
         "zaprel: unknown option -platform" + usage},
        {{QStringLiteral("-platform")}, "zaprel: unknown option -platform" + usage},
        {{QStringLiteral("--help"), QStringLiteral("--version")},
         "zaprel: --help stands alone" + usage},
        {{QString::fromStdString(file), QStringLiteral("--version")},
         "zaprel: --version stands alone" + usage},
        {{QString()}, "zaprel: the file name is empty\n"},
        {{QStringLiteral("back\\slash")},
         "zaprel: back\\slash holds a backslash, which Zaprel's paths cannot name\n"},
    };
    for (const Case& c : cases) {
        for (bool display : {false, true}) {
            std::vector<EnvSetting> env;
            if (display)
                env.push_back({"QT_QPA_PLATFORM", "offscreen"});
            Finished run = RunZaprel(c.arguments, env);
            std::string what = c.arguments.join(QLatin1Char(' ')).toStdString() +
                               (display ? " (offscreen)" : " (no display)");
            EXPECT_TRUE(run.normalExit) << what;
            EXPECT_EQ(2, run.code) << what;
            EXPECT_EQ("", run.out) << what;
            EXPECT_EQ(c.said, run.err) << what;
        }
    }
}

// Without a display the program says so in one line and exits 1: when none
// is named, and when the one named cannot be reached (no abort, no Qt lines);
// the line names the display it tried.
TEST(CommandLine, NoDisplayIsOneLineAndStatusOne) {
    MakeFixture();
    QString file = QString::fromStdString(Fixture("photo.jpg"));
    QString folder = QString::fromStdString(Fixture("folder"));
    const std::string none =
        "zaprel: no display: set DISPLAY or run with QT_QPA_PLATFORM=offscreen\n";
    struct Case {
        const char* what;
        QStringList arguments;
        std::vector<EnvSetting> env;
        std::string said;
    };
    const Case cases[] = {
        {"nothing named", {}, {}, none},
        {"nothing named, with a file", {file}, {}, none},
        {"nothing named, with a folder",
         {folder},
         {},
         "zaprel: " + folder.toStdString() + " is a directory; only regular files can be sent\n" +
             none},
        {"empty DISPLAY", {}, {{"DISPLAY", ""}}, none},
        {"an X display nobody serves",
         {},
         {{"DISPLAY", ":8917"}},
         "zaprel: cannot open display :8917\n"},
        {"an X display nobody serves, xcb asked for",
         {file},
         {{"DISPLAY", ":8917"}, {"QT_QPA_PLATFORM", "xcb"}},
         "zaprel: cannot open display :8917\n"},
        {"a Wayland display nobody serves",
         {},
         {{"WAYLAND_DISPLAY", "zaprel-test-none"}},
         "zaprel: cannot open the Wayland display zaprel-test-none\n"},
    };
    for (const Case& c : cases) {
        Finished run = RunZaprel(c.arguments, c.env);
        EXPECT_TRUE(run.normalExit) << c.what << ": " << run.err;
        EXPECT_EQ(1, run.code) << c.what;
        EXPECT_EQ(c.said, run.err) << c.what;
        EXPECT_EQ("", run.out) << c.what;
    }
}

// One argument naming a regular file (here relative to the working
// directory) starts the program as usual; so does one the program leaves
// out (a folder, a missing file): its window says so, as standard error does.
TEST(CommandLine, FileArgumentsStartTheProgram) {
    MakeFixture();
    struct Case {
        const char* argument;
        std::string said;
    } cases[] = {
        {"photo.jpg", ""},
        {"folder", "zaprel: folder is a directory; only regular files can be sent\n"},
        {"missing.txt", "zaprel: missing.txt does not exist\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(testsupport::TempDirectory()));
        program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        program.start(QStringLiteral(ZAPREL_BINARY), {QString::fromUtf8(c.argument)});
        ASSERT_TRUE(program.waitForStarted(5000));
        bool shown = uitest::WaitUntil([&] {
            return FindWindowW(L"Dialog", L"Zaprel") != nullptr || program.waitForFinished(10);
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(QProcess::Running, program.state()) << "exit status " << program.exitCode();
        program.kill();
        program.waitForFinished(5000);
        std::string err = program.readAllStandardError().toStdString();
        EXPECT_EQ(err.substr(0, c.said.size()), c.said);
        // The copy's rendezvous is gone with it before the next one starts.
        ASSERT_TRUE(uitest::WaitUntil([] { return FindWindowW(L"Dialog", L"Zaprel") == nullptr; }));
    }
}

} // namespace
