// SPDX-License-Identifier: MIT
// The queue worker: the chosen files one after another, each as a send of its
// own. A file that fails does not stop the others; Stop ends the one that
// runs and the rest.
#include "transfer/send_queue.h"

#include <memory>

#include "shared/file_name.h"
#include "shared/status.h"
#include "transfer/send.h"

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

DWORD SendQueueThread(LPVOID parameter) {
    std::unique_ptr<std::vector<std::wstring>> files(
        static_cast<std::vector<std::wstring>*>(parameter));
    // The whole queue is one running transfer: Stop reaches the file that
    // runs and ends the rest.
    TransferScope transfer(TransferKind::Send);

    const size_t count = files->size();
    size_t sent = 0;
    std::vector<NotSentFile> failed;
    for (size_t i = 0; i < count && !TransferStopped(); ++i) {
        const std::wstring step = QueueStepText(i, count);
        const std::wstring rateFormat = QueueRateFormat(i, count);
        std::wstring failure;
        SendSteps steps = {step.c_str(), rateFormat.c_str(), &failure};
        switch (SendFile((*files)[i].c_str(), steps)) {
        case SendEnd::Sent:
            ++sent;
            break;
        case SendEnd::Refused:
        case SendEnd::Short:
            failed.push_back({FileNameOf((*files)[i]), OneLine(failure)});
            break;
        case SendEnd::Canceled:
            break;
        }
    }
    NoteTransferFiles((int)sent, (int)(count - sent));
    // After Stop, its "Canceled." stays.
    if (!TransferStopped()) {
        if (sent == count)
            SetProgressPos(100);
        SetStatusText(QueueEndText(sent, count).c_str());
        if (!failed.empty())
            ShowError(NotSentBoxText(failed, NOT_SENT_LINES).c_str());
    }
    return 0;
}
