// SPDX-License-Identifier: MIT
// The queue: the chosen files one after another, each as a send of its own.
// A file that fails does not stop the others; Stop ends the one that runs and
// the rest.
#include "transfer/send_queue.h"

#include "shared/file_name.h"
#include "shared/status.h"

namespace {

// The lines the box of files not sent may take: what the screen shows.
constexpr size_t NOT_SENT_LINES = 12;

// A failure's text in one line: the box lines of a single send joined.
std::wstring OneLine(std::wstring text) {
    while (!text.empty() && text.back() == L'\n')
        text.pop_back();
    for (wchar_t& c : text)
        if (c == L'\n')
            c = L' ';
    return text;
}

} // namespace

DWORD SendQueue(const SendOrder& order) {
    SendingScope sending;
    const std::vector<std::wstring>& files = order.files;
    const size_t count = files.size();
    SendTarget target;
    target.typed = order.recipient;
    size_t sent = 0;
    std::vector<NotSentFile> failed;
    for (size_t i = 0; i < count && !TransferStopped(); ++i) {
        const std::wstring step = QueueStepText(i, count);
        const std::wstring rateFormat = QueueRateFormat(i, count);
        const std::wstring stalled = QueueStalledText(i, count);
        const std::wstring closing = QueueClosingText(i, count);
        const SendSteps steps = {step.c_str(), rateFormat.c_str(), stalled.c_str(),
                                 closing.c_str()};
        std::wstring reason;
        switch (SendFile(files[i].c_str(), target, steps, &reason)) {
        case SendEnd::Sent:
            ++sent;
            break;
        case SendEnd::Unresolved:
            // The recipient is looked up once: no file of the order can go.
            for (size_t j = i; j < count; ++j)
                failed.push_back({FileNameOf(files[j]), OneLine(reason)});
            i = count;
            break;
        case SendEnd::Refused:
        case SendEnd::NotConnected:
        case SendEnd::Short:
            failed.push_back({FileNameOf(files[i]), OneLine(reason)});
            break;
        case SendEnd::Canceled:
            break;
        }
    }
    sending.End();
    NoteTransferFiles((int)sent, (int)(count - sent));
    // After Stop, how many went before it (the stop's own "Canceled."
    // comes first: asking whether it came waits for it).
    if (TransferStopped()) {
        SetStatusText(QueueCanceledText(sent, count).c_str());
        return 0;
    }
    // The bar stands at the share of the files that went, as the line says.
    SetProgressPos((int)(sent * 100 / count));
    SetStatusText(QueueEndText(sent, count).c_str());
    if (!failed.empty())
        ShowError(NotSentBoxText(failed, NOT_SENT_LINES).c_str());
    return 0;
}
