// SPDX-License-Identifier: MIT
// The transfer header: parsing gathered bytes, the gathering rule, and the
// bytes a sender writes.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "platform/net/winsock.h"
#include "tests/support/peer.h"
#include "transfer/header.h"

using namespace std::string_literals;

namespace {

// Checks the transfer header from both ends. A table of byte strings goes through the parser, and
// growing prefixes go through the test for completeness that decides when parsing may start. On
// the sending side, paths are turned into names, and whole headers are written to a loopback
// connection and read back as the peer sees them. The round trip test joins the two sides by
// parsing what was sent.
struct ParseCase {
    const char* what;
    std::string bytes;
    bool ok;
    std::string name;
    int64_t size;
    int offset;
};

// Builds a line of exactly the given length, line feed not included: the key, a colon and then 'p'
// as filling. A length shorter than key and colon would cut them off.
std::string Line(size_t length, const std::string& key = "X-Pad") {
    std::string line = key + ":";
    line.resize(length, 'p');
    return line;
}

// gtest finds this by the argument's type and prints the case's description instead of its raw
// bytes, which may run to 20480.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.what;
}

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, GivesNameSizeAndDataOffset) {
    const ParseCase& c = GetParam();
    TransferHeader header;
    // Filled with a pattern that is not zero, so that a field the parser leaves unset cannot pass
    // for the empty name or the size 0 that many rows expect.
    std::memset(&header, 0x5a, sizeof header);
    int offset = -1;
    bool ok = ParseTransferHeader(c.bytes.data(), (int)c.bytes.size(), &header, &offset);
    ASSERT_EQ(ok, c.ok);
    // For a refused header just the verdict counts; the name, size and offset in such a row are
    // not compared.
    if (!ok)
        return;
    EXPECT_EQ(std::string(header.fileName), c.name);
    EXPECT_EQ(header.fileSize, c.size);
    EXPECT_EQ(offset, c.offset);
}

// The two lines take 19 and 14 bytes and the blank line one more, so the data starts at offset 34,
// the number used in the table and in the cut test.
const std::string kPhoto = "Filename:photo.jpg\nFile-size:700\n\n";

// An offset counts the bytes up to and including the blank line. The longest line gives 519 + 1
// for its line feed, 11 for the name line and 1 for the blank line, 532 in all; the longest name
// gives 9 + 259 + 2 = 270. Rows with a NUL need the s suffix, as a plain literal would end at the
// NUL when made into a string.
INSTANTIATE_TEST_SUITE_P(
    Header, ParseTable,
    testing::Values(
        ParseCase{"example with data", kPhoto + std::string(700, 'd'), true, "photo.jpg", 700, 34},
        ParseCase{"example alone", kPhoto, true, "photo.jpg", 700, 34},
        ParseCase{"order of lines free", "File-size:3\nFilename:a\n\nabc", true, "a", 3, 24},
        ParseCase{"data starting with a line feed", "Filename:a\nFile-size:1\n\n\n", true, "a", 1,
                  24},
        ParseCase{"blank line first", "\n\nrest", true, "", 0, 2},
        ParseCase{"line feed first", "\nFilename:a\n\n", false, "", 0, 0},
        ParseCase{"no blank line", "Filename:a\nFile-size:1\n", false, "", 0, 0},
        ParseCase{"NUL before the blank line", "Filename:a\0\nFile-size:1\n\n"s, false, "", 0, 0},
        ParseCase{"NUL in the data", "Filename:a\nFile-size:2\n\n\0x"s, true, "a", 2, 24},
        ParseCase{"CRLF lines", "Filename:a\r\nFile-size:1\r\n\r\n", false, "", 0, 0},
        ParseCase{"CR stays in the value", "Filename:a\r\nFile-size:1\r\n\n", true, "a\r", 1, 26},
        ParseCase{"line without colon", "Filename:a\nnonsense\n\n", false, "", 0, 0},
        ParseCase{"key in another case", "filename:x\nFile-size:1\n\n", true, "", 1, 24},
        ParseCase{"second colon in value", "Filename:a:b\n\n", true, "a:b", 0, 14},
        ParseCase{"blank after colon", "Filename: x.txt\n\n", true, " x.txt", 0, 17},
        ParseCase{"repeated keys, last wins",
                  "Filename:a\nFilename:b\nFile-size:1\nFile-size:2\n\n", true, "b", 2, 47},
        ParseCase{"empty key ignored", ":abc\nFilename:a\n\n", true, "a", 0, 17},
        ParseCase{"unknown key ignored", "Colour:blue\nFilename:a\n\n", true, "a", 0, 24},
        ParseCase{"size with blank", "File-size: 42\n\n", true, "", 42, 15},
        ParseCase{"size with tail", "File-size:42abc\n\n", true, "", 42, 17},
        ParseCase{"size empty", "File-size:\n\n", true, "", 0, 12},
        ParseCase{"size negative", "File-size:-5\n\n", true, "", -5, 14},
        ParseCase{"size with plus", "File-size:+7\n\n", true, "", 7, 14},
        ParseCase{"size of 5 GiB", "File-size:5368709120\n\n", true, "", 5368709120LL, 22},
        ParseCase{"size past 64 bits", "File-size:99999999999999999999\n\n", true, "", INT64_MAX,
                  32},
        ParseCase{"size below 64 bits", "File-size:-99999999999999999999\n\n", true, "", INT64_MIN,
                  33},
        ParseCase{"longest line", Line(519) + "\nFilename:a\n\n", true, "a", 0, 532},
        ParseCase{"line one byte too long", Line(520) + "\nFilename:a\n\n", false, "", 0, 0},
        ParseCase{"longest name", "Filename:" + std::string(259, 'n') + "\n\n", true,
                  std::string(259, 'n'), 0, 270},
        ParseCase{"name one byte too long", "Filename:" + std::string(260, 'n') + "\n\n", false, "",
                  0, 0},
        ParseCase{"a whole buffer without blank line", std::string(20480, 'a'), false, "", 0, 0}),
    [](const testing::TestParamInfo<ParseCase>& info) {
        // gtest accepts letters, digits and underscores in these names, so "NUL in the data"
        // becomes NUL_in_the_data. Two descriptions must not become the same name, since gtest
        // requires them to be unique.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum((unsigned char)*p) ? *p : '_';
        return name;
    });

// Complete means that more bytes cannot change the verdict, not that the header is good. At 20480
// bytes without a blank line gathering stops, and the table above shows the parser refusing such a
// buffer; at 20479 it still goes on.
TEST(HeaderGathering, CompleteOnlyWhenTheParseCanDecide) {
    struct Case {
        std::string bytes;
        bool complete;
    } cases[] = {
        {"Filename:a\nFile-size:1\n", false},
        {"Filename:a\nFile-size:1\n\n", true},
        {"Filename:a\nFile-size:1\n\nDATA", true},
        {"Filename:a\n", false},
        {"Filename:a\0"s, true}, // a NUL decides: malformed
        {"\0\n\n"s, true},
        {std::string(20479, 'a'), false},
        {std::string(20480, 'a'), true},
    };
    // The message shows at most 40 bytes of a failing case, which keeps the 20480-byte one
    // readable.
    for (const Case& c : cases)
        EXPECT_EQ(IsTransferHeaderComplete(c.bytes.data(), (int)c.bytes.size()), c.complete)
            << testing::PrintToString(c.bytes.substr(0, 40));
}

TEST(HeaderGathering, SplitAnywhereGivesTheSameParse) {
    // However the pieces are cut, the header is complete exactly once the
    // blank line is in, and parses the same as when it came whole.
    const std::string stream = kPhoto + "xyz";
    // The stream has 37 bytes, so the cuts run from 1 to 36. Up to 33 the blank line's own line
    // feed is still to come; from 34 to 36 the header is whole, with none to two bytes of data
    // behind it.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        bool completeAtCut = IsTransferHeaderComplete(stream.data(), (int)cut);
        EXPECT_EQ(completeAtCut, cut >= 34) << cut;
        if (!completeAtCut)
            continue;
        TransferHeader header;
        int offset = 0;
        ASSERT_TRUE(ParseTransferHeader(stream.data(), (int)cut, &header, &offset));
        EXPECT_STREQ(header.fileName, "photo.jpg");
        EXPECT_EQ(header.fileSize, 700);
        EXPECT_EQ(offset, 34);
    }
}

// The backslash is what separates the parts of a path here: a name with forward slashes stays
// whole. The lone surrogate 0xD800 has no UTF-8 form, so the result is NotText, and the buffer is
// then not looked at.
TEST(TransferName, FinalPartOfThePathInUtf8) {
    struct Case {
        const wchar_t* path;
        TransferName result;
        std::string name;
    } cases[] = {
        {L"\\My Documents\\photo.jpg", TransferName::Ok, "photo.jpg"},
        {L"photo.jpg", TransferName::Ok, "photo.jpg"},
        {L"dir/with/slashes.txt", TransferName::Ok, "dir/with/slashes.txt"},
        {L"\\a\\\u00e9t\u00e9 \u6587.txt", TransferName::Ok, "\xc3\xa9t\xc3\xa9 \xe6\x96\x87.txt"},
        {L"\\a\\\xD800.txt", TransferName::NotText, ""},
    };
    for (const Case& c : cases) {
        char name[TRANSFER_NAME_MAX + 1];
        EXPECT_EQ(TransferNameFromPath(c.path, name), c.result);
        if (c.result == TransferName::Ok) {
            EXPECT_EQ(std::string(name), c.name);
        }
    }
}

TEST(TransferName, LimitIsBytesOfUtf8NotCharacters) {
    // 129 two-byte characters and one byte: 259 bytes. One more byte is too
    // long although the name has far fewer than 259 characters.
    std::wstring fits = L"\\d\\" + std::wstring(129, L'\u00e9') + L"x";
    // The name now has 131 characters but 260 bytes. The leading folder part counts towards
    // neither.
    std::wstring tooLong = fits + L"x";
    char name[TRANSFER_NAME_MAX + 1];
    ASSERT_EQ(TransferNameFromPath(fits.c_str(), name), TransferName::Ok);
    EXPECT_EQ(std::strlen(name), 259u);
    EXPECT_EQ(TransferNameFromPath(tooLong.c_str(), name), TransferName::TooLong);
}

// What a peer reads after SendTransferHeader on a real connection.
std::string SentHeader(const wchar_t* path, int64_t size) {
    peer::Listener listener(29040);
    EXPECT_TRUE(listener.ok());
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(29040);
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    // The system completes the connection from the listen queue, so connect returns before Accept
    // is called and one thread can play both sides.
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    int fd = listener.Accept();
    // A header is a few hundred bytes at most and fits the socket's buffers, so sending does not
    // have to wait for the peer to read.
    EXPECT_TRUE(SendTransferHeader(s, path, size));
    // Closing this end gives the peer the end of the stream, so the read that follows has nothing
    // further to wait for.
    closesocket(s);
    std::string got = peer::ReadAll(fd);
    peer::Close(fd);
    return got;
}

TEST(SendHeader, WritesTheFivePiecesInOrder) {
    EXPECT_EQ(SentHeader(L"\\My Documents\\photo.jpg", 700), kPhoto);
    EXPECT_EQ(SentHeader(L"plain.txt", 1), "Filename:plain.txt\nFile-size:1\n\n");
    // This size needs more than 32 bits, so a sender that narrowed it would write another number.
    EXPECT_EQ(SentHeader(L"\\big\\disk.img", 5368709120LL),
              "Filename:disk.img\nFile-size:5368709120\n\n");
    EXPECT_EQ(SentHeader(L"\\d\\\u00e9.txt", 3), "Filename:\xc3\xa9.txt\nFile-size:3\n\n");
}

TEST(SendHeader, RoundTripsThroughTheParse) {
    std::string bytes = SentHeader(L"\\x\\round trip.bin", 123456789);
    TransferHeader header;
    int offset = 0;
    ASSERT_TRUE(ParseTransferHeader(bytes.data(), (int)bytes.size(), &header, &offset));
    EXPECT_STREQ(header.fileName, "round trip.bin");
    EXPECT_EQ(header.fileSize, 123456789);
    // No data follows the header here, so the data offset must equal the number of bytes sent.
    EXPECT_EQ(offset, (int)bytes.size());
}

TEST(SendHeader, RefusesANameThatCannotTravel) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // 260 one-byte characters, one more than the longest name accepted above.
    std::wstring tooLong = L"\\d\\" + std::wstring(260, L'n');
    EXPECT_FALSE(SendTransferHeader(s, tooLong.c_str(), 1));
    closesocket(s);
}

} // namespace
