// SPDX-License-Identifier: MIT
// The lines of the program without a window.
#include "app/headless/terminal_lines.h"

#include <cstdio>
#include <cwchar>

#include "shared/deceiving_characters.h"
#include "transfer/receive_target.h"

namespace {

std::wstring Size(int64_t bytes) {
    WCHAR text[32];
    FormatFileSize(bytes, text, 32);
    return text;
}

// "1.1 of 3.2 MiB": the part in the unit of the whole ("5 of 700 bytes").
std::wstring PartOf(int64_t done, int64_t total) {
    WCHAR text[64];
    // Below 1 KiB both counts stay exact, and the noun follows the total alone: "0 of 1 byte", "1
    // of 2 bytes".
    if (total < 1024) {
        std::swprintf(text, 64, total == 1 ? L"%lld of %lld byte" : L"%lld of %lld bytes",
                      (long long)done, (long long)total);
        return text;
    }
    static const WCHAR* const units[] = {L"KiB", L"MiB", L"GiB", L"TiB", L"PiB", L"EiB"};
    double unit = 1024.0, whole = (double)total / 1024.0;
    int u = 0;
    // Each step up divides the whole and multiplies the unit, so both figures share one unit:
    // 1153434 of 3355443 goes from 3276.8 KiB to 3.2 MiB and prints "1.1 of 3.2 MiB". The bound on
    // u keeps it inside the table.
    while (whole >= 1024.0 && u < 5) {
        whole /= 1024.0;
        unit *= 1024.0;
        ++u;
    }
    std::swprintf(text, 64, L"%.1f of %.1f %ls", (double)done / unit, whole, units[u]);
    return text;
}

std::wstring Seconds(DWORD milliseconds) {
    WCHAR text[32];
    std::swprintf(text, 32, L"%.1f s", milliseconds / 1000.0);
    return text;
}

// Why a receive came to nothing whole, in words.
std::wstring Reason(const ReceiveReport& r) {
    switch (r.outcome) {
    case ReceiveOutcome::Ended:
        return (r.stopped ? L"stopped at " : L"the connection ended at ") +
               PartOf(r.received, r.declared);
    case ReceiveOutcome::Overrun:
        return L"more than the announced " + Size(r.declared) + L" came";
    case ReceiveOutcome::Failed:
        return L"the file could not be written at " + PartOf(r.received, r.declared);
    case ReceiveOutcome::Unnamed:
    case ReceiveOutcome::Unplaced:
        return L"the file could not take its name";
    case ReceiveOutcome::NoRoom:
        return L"not enough free space in the store folder for " + Size(r.declared);
    case ReceiveOutcome::NoStore:
        return L"the store folder does not exist";
    case ReceiveOutcome::CannotOpen:
        // A null name means the header gave none that could be used, which is told apart from a
        // store folder that would not take the name.
        return r.name ? L"the store folder cannot take a file of that name"
                      : L"the header names no file that can be stored";
    case ReceiveOutcome::NoHeader:
        return r.stopped ? L"stopped before its header" : L"no valid header came";
    case ReceiveOutcome::Refused:
        return L"not among the --from addresses";
    // ReceiveLine words a whole file itself before it asks for a reason, so this case only yields
    // empty text.
    case ReceiveOutcome::Whole:
        break;
    }
    return L"";
}

} // namespace

std::wstring ShownName(const std::wstring& name) {
    return WithoutDeceivingCharacters(name);
}

std::wstring HostPathText(const std::wstring& devicePath) {
    std::wstring host = devicePath;
    for (WCHAR& c : host)
        if (c == L'\\')
            c = L'/';
    return host;
}

// Joins the non-empty lines of a text with ": ", so "A\n\nB" becomes "A: B" and one result stays
// on one line.
std::wstring OneLine(const std::wstring& boxText) {
    std::wstring line;
    size_t start = 0;
    // The start may equal the size for one last empty pass; the step past the end then stops the
    // loop.
    while (start <= boxText.size()) {
        size_t end = boxText.find(L'\n', start);
        if (end == std::wstring::npos)
            end = boxText.size();
        if (end > start) {
            if (!line.empty())
                line += L": ";
            line += boxText.substr(start, end - start);
        }
        start = end + 1;
    }
    return line;
}

std::wstring ReceiveLine(const ReceiveReport& r) {
    const std::wstring peer = r.peer && r.peer[0] ? r.peer : L"an unknown address";
    const std::wstring name = r.name ? ShownName(r.name) : L"";
    if (r.outcome == ReceiveOutcome::Whole)
        return L"received " + name + L", " + Size(r.declared) + L", from " + peer + L" in " +
               Seconds(r.elapsedMs);
    // Without a name the line reads "not received: from PEER: REASON", with no doubled space.
    std::wstring line = L"not received: " + (name.empty() ? L"" : name + L" ") + L"from " + peer +
                        L": " + Reason(r);
    if (r.keptAs)
        line += L", kept as " + ShownName(r.keptAs);
    return line;
}

std::wstring SentLine(const std::wstring& name, int64_t size, const std::wstring& to,
                      DWORD elapsedMs) {
    return L"sent " + ShownName(name) + L", " + Size(size) + L", to " + to + L" in " +
           Seconds(elapsedMs);
}

// The reason goes in as given, so the caller flattens a text of several lines first, as SendOne
// does with OneLine.
std::wstring NotSentLine(const std::wstring& name, const std::wstring& to,
                         const std::wstring& reason) {
    return L"not sent: " + ShownName(name) + L" to " + to + L": " + reason;
}

std::wstring ProgressLine(const std::wstring& name, int64_t done, int64_t total,
                          double bytesPerSecond, int width) {
    // A total of zero shows 0% instead of dividing by it. The fraction is cut, not rounded: 999 of
    // 1000 bytes shows 99%.
    int percent = total > 0 ? (int)((double)done / (double)total * 100.0) : 0;
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    WCHAR tail[96];
    // Under one byte a second, as before the first reading, there is no useful time left to work
    // out, so dashes stand in.
    if (bytesPerSecond >= 1.0) {
        const double left = (double)(total - done) / bytesPerSecond;
        // Limited before the cast, as a slow rate can give a huge figure; 359999 seconds is
        // 99:59:59. With 3725 seconds left the line shows 1:02:05.
        const long long seconds = left < 0 ? 0 : left > 359999 ? 359999 : (long long)(left + 0.5);
        WCHAR remaining[32];
        if (seconds >= 3600)
            std::swprintf(remaining, 32, L"%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                          seconds % 60);
        else
            std::swprintf(remaining, 32, L"%lld:%02lld", seconds / 60, seconds % 60);
        std::swprintf(tail, 96, L"  %3d%%  %ls/s  %ls left", percent,
                      Size((int64_t)bytesPerSecond).c_str(), remaining);
    } else {
        std::swprintf(tail, 96, L"  %3d%%  --/s  --:-- left", percent);
    }
    const std::wstring end = tail;
    std::wstring shown = ShownName(name);
    // The name gets what the figures leave. The tail with dashes takes 24 characters, so a width
    // of 40 leaves 16, and a name of 20 is cut to 15 plus the ellipsis.
    const int room = width - (int)end.size();
    // Too narrow for a name: the percentage first, as much as fits.
    if (room <= 1) {
        // The padding in front goes too, so the cut starts at the first digit; a width of zero or
        // less gives empty text.
        const std::wstring figures = end.substr(end.find_first_not_of(L' '));
        return figures.substr(0, width > 0 ? (size_t)width : 0);
    }
    if ((int)shown.size() > room)
        shown = shown.substr(0, (size_t)room - 1) + L"\u2026";
    // The result may be shorter than the width; DrawLocked pads it over what the last drawing
    // left.
    return shown + end;
}
