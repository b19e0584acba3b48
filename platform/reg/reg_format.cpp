// SPDX-License-Identifier: MIT
// The registry file's text form, one line per key and per value:
//
//   key "Software\\Velstro\\Zaprel"
//   value "Directory" sz text "\\home\\ann\\"
//   value "Odd" sz hex:410000004200
//
// A value belongs to the key line above it. Names and texts are quoted UTF-8
// with backslash escapes (\\ \" \n \r \t \xHH). A REG_SZ value that is one
// text ended by its only NUL is written as that text; any other data is
// written as hex bytes, so that every byte survives the round trip.
#include <cstdio>
#include <cstring>

#include "platform/base/utf8.h"
#include "platform/reg/reg_store.h"

namespace reg {
namespace {

// Writes the store as text lines and reads them back. FormatStore picks the quoted or the hex form
// for each value with StoredText; ParseStore splits the text into lines and runs a Cursor over
// each, with ParseType and ParseData undoing what the writer did. The two directions must change
// together, or stored values stop loading. This header starts with '#', so the parser skips it as
// a comment.
const char kHeader[] = "# Registry of the current user (HKEY_CURRENT_USER). Rewritten whole on "
                       "every change.\n";

// Escaping line breaks keeps every entry on one line, which ParseStore relies on when it splits at
// '\n'. Bytes from 0x80 up pass unchanged, so UTF-8 stays readable.
void AppendQuoted(std::string& line, const std::string& utf8) {
    line += '"';
    // Unsigned, because a signed char would make UTF-8 bytes negative and send them into the
    // control character branch.
    for (unsigned char c : utf8) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '"':
            line += "\\\"";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                // Room for the backslash, the x, two digits and the NUL: byte 0x01 becomes \x01.
                char buf[5];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                line += buf;
            } else {
                line += (char)c;
            }
        }
    }
    line += '"';
}

void AppendQuotedWide(std::string& line, const std::wstring& wide) {
    std::string utf8;
    WideToUtf8(wide, utf8); // names were checked when they entered the store
    AppendQuoted(line, utf8);
}

// The text of REG_SZ data that is exactly one NUL-ended text.
bool StoredText(const Value& value, std::wstring& text) {
    // Two bytes are one stored unit, the least that can hold the closing NUL; that NUL alone is
    // the empty text.
    if (value.type != REG_SZ || value.data.size() < 2)
        return false;
    std::vector<BYTE> wide;
    if (!StoredToWide(value.data, wide))
        return false;
    size_t units = wide.size() / sizeof(WCHAR);
    text.assign(reinterpret_cast<const WCHAR*>(wide.data()), units);
    if (text.back() != L'\0')
        return false;
    text.pop_back();
    // A NUL inside would be a second text, so the data goes out as hex. Bytes 41 00 00 00 give the
    // text A; 41 00 00 00 42 00 00 00 end in a NUL too but fail here.
    return text.find(L'\0') == std::wstring::npos;
}

// Null means the type has no name; FormatStore then writes its decimal number, which ParseType
// accepts.
const char* TypeName(DWORD type) {
    switch (type) {
    case REG_SZ:
        return "sz";
    case REG_BINARY:
        return "binary";
    case REG_DWORD:
        return "dword";
    default:
        return nullptr;
    }
}

// ---- Parsing ----

struct Cursor {
    // A reference, so the line must outlive the cursor.
    const std::string& s;
    size_t i = 0;

    void SkipSpaces() {
        while (i < s.size() && s[i] == ' ')
            ++i;
    }
    // Moves past spaces as it looks, so after a false result i stands on the next character to
    // read.
    bool AtEnd() {
        SkipSpaces();
        return i == s.size();
    }
    // Stops at a quote as well as a space, and fails when nothing precedes either.
    bool Word(std::string& out) {
        SkipSpaces();
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '"')
            ++i;
        out.assign(s, start, i - start);
        return !out.empty();
    }
    // Takes one quoted string and leaves i after its closing quote. A missing quote at either end,
    // an unknown escape or a cut-off one fails, and out may then hold part of the string.
    bool Quoted(std::string& out) {
        SkipSpaces();
        out.clear();
        if (i >= s.size() || s[i] != '"')
            return false;
        ++i;
        while (i < s.size()) {
            char c = s[i++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size())
                return false;
            char e = s[i++];
            switch (e) {
            case '\\':
            case '"':
                out += e;
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Exactly two digits are taken, so a digit following in the text is not swallowed:
                // \x1f2 is the byte 31 and then the character 2.
                int v = 0;
                for (int k = 0; k < 2; ++k) {
                    if (i >= s.size())
                        return false;
                    int d = HexDigit(s[i++]);
                    if (d < 0)
                        return false;
                    v = v * 16 + d;
                }
                out += (char)v;
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }
    // Fails also when the unescaped bytes do not convert from UTF-8, which \x escapes can cause.
    bool QuotedWide(std::wstring& out) {
        std::string utf8;
        return Quoted(utf8) && Utf8ToWide(utf8, out);
    }
    static int HexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
};

bool ParseType(const std::string& word, DWORD& type) {
    for (DWORD t : {REG_SZ, REG_BINARY, REG_DWORD}) {
        if (word == TypeName(t)) {
            type = t;
            return true;
        }
    }
    // Ten digits suffice for the largest DWORD, 4294967295, and cannot overflow the 64-bit sum;
    // 9999999999 gets through here and is refused by the range check.
    if (word.empty() || word.size() > 10)
        return false;
    unsigned long long v = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (unsigned)(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    type = (DWORD)v;
    return true;
}

bool ParseData(Cursor& cur, Value& value) {
    std::string word;
    if (!cur.Word(word))
        return false;
    if (word == "text") {
        std::wstring text;
        if (!cur.QuotedWide(text))
            return false;
        // Puts back the closing NUL that StoredText took off, so the stored bytes come out as they
        // were.
        text.push_back(L'\0');
        return WideToStored(reinterpret_cast<const BYTE*>(text.data()), text.size() * sizeof(WCHAR),
                            value.data);
    }
    if (word.rfind("hex:", 0) != 0)
        return false;
    // Word has read the digits together with the prefix, so they may hold no spaces. A bare "hex:"
    // is valid and gives empty data, which is how FormatStore writes a value without bytes.
    std::string hex = word.substr(4);
    if (hex.size() % 2 != 0)
        return false;
    value.data.clear();
    for (size_t k = 0; k < hex.size(); k += 2) {
        int hi = Cursor::HexDigit(hex[k]), lo = Cursor::HexDigit(hex[k + 1]);
        if (hi < 0 || lo < 0)
            return false;
        value.data.push_back((BYTE)(hi * 16 + lo));
    }
    return true;
}

} // namespace

std::string FormatStore(const Store& store) {
    std::string out = kHeader;
    for (const auto& [path, values] : store.keys) {
        std::string line = "key ";
        AppendQuotedWide(line, path);
        out += line + '\n';
        for (const auto& [name, value] : values) {
            line = "value ";
            AppendQuotedWide(line, name);
            const char* typeName = TypeName(value.type);
            line += ' ';
            // An unnamed type goes out as a number, type 7 as "7".
            line += typeName ? typeName : std::to_string(value.type);
            std::wstring text;
            if (StoredText(value, text)) {
                line += " text ";
                AppendQuotedWide(line, text);
            } else {
                line += " hex:";
                char buf[3];
                for (BYTE b : value.data) {
                    std::snprintf(buf, sizeof buf, "%02x", b);
                    line += buf;
                }
            }
            out += line + '\n';
        }
    }
    return out;
}

// Stops at the first malformed line and returns false, leaving in the store whatever was read
// before it; the caller must discard that.
bool ParseStore(const std::string& text, Store& store) {
    store.keys.clear();
    // Null until the first key line, so a value line before any key is an error.
    std::map<std::wstring, Value>* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack its newline; pos then passes the end of the text and the loop
        // stops.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // A line end that an editor made CRLF: the CR is no part of the line
        // (a CR in data is always written escaped).
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Cursor cur{line};
        // AtEnd runs first: it skips the indentation and guarantees that cur.i is a valid index
        // for the '#' test.
        if (cur.AtEnd() || line[cur.i] == '#')
            continue;
        std::string word;
        if (!cur.Word(word))
            return false;
        if (word == "key") {
            std::wstring path;
            if (!cur.QuotedWide(path) || !cur.AtEnd())
                return false;
            // A key without values still gets its entry. A repeated key line goes on filling the
            // same one, where a later value of the same name replaces the earlier.
            current = &store.keys[path];
        } else if (word == "value") {
            std::wstring name;
            Value value;
            std::string typeWord;
            if (!current || !cur.QuotedWide(name) || !cur.Word(typeWord) ||
                !ParseType(typeWord, value.type) || !ParseData(cur, value) || !cur.AtEnd())
                return false;
            (*current)[name] = std::move(value);
        } else {
            // An unknown word fails the whole parse rather than being skipped, since the next
            // rewrite would drop that line.
            return false;
        }
    }
    return true;
}

} // namespace reg
