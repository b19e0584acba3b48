// SPDX-License-Identifier: MIT
// Files dropped on the device screen: local files dragged from the desktop
// go to the active dialog as WM_DROPFILES when it accepts files. A drag of
// links the dialog cannot take is refused as a whole, so that no edit takes
// it as text.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/fs/host_path.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/shell/shellapi.h"
#include "platform/window/internal/dialog.h"
#include "platform/window/internal/ui_thread.h"
#include "platform/window/internal/window_object.h"

struct HDROP__ {
    // Device paths; empty for an item whose path a device path cannot name.
    std::vector<std::wstring> paths;
};

namespace {

std::set<HWND> s_accepting; // UI thread

// The dialog that would take a drop now, or null.
HWND DropTarget() {
    DeviceScreen* screen = DeviceScreen::Existing();
    DialogWindow* top = screen ? screen->activeDialog() : nullptr;
    if (!top || !s_accepting.count(top->handle()))
        return nullptr;
    return top->handle();
}

bool AllLocalFiles(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return false;
    for (const QUrl& url : data->urls())
        if (!url.isLocalFile())
            return false;
    return true;
}

std::wstring DevicePathOfUrl(const QUrl& url) {
    std::wstring device;
    DevicePathOf(url.toLocalFile().toStdString(), device);
    return device;
}

void Deliver(HWND dialog, const QMimeData* data) {
    auto* drop = new HDROP__;
    for (const QUrl& url : data->urls())
        drop->paths.push_back(DevicePathOfUrl(url));
    // Delivered from the event loop, not from inside the drag's handling.
    PostToUiThread([dialog, drop] {
        if (!WindowOnUiThread(dialog) || !DispatchOnUi(dialog, WM_DROPFILES, (WPARAM)drop, 0))
            DragFinish(drop);
    });
}

class DropFilter : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        DeviceScreen* screen = DeviceScreen::Existing();
        if (!screen || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != screen)
            return false;
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasUrls())
            return false;
        HWND target = DropTarget();
        if (!target || !AllLocalFiles(drag->mimeData())) {
            drag->ignore();
            return true;
        }
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        if (type == QEvent::Drop)
            Deliver(target, drag->mimeData());
        return true;
    }
};

void InstallDropFilter() {
    static DropFilter* filter = nullptr;
    if (!filter) {
        filter = new DropFilter;
        qApp->installEventFilter(filter);
    }
    DeviceScreen::Instance()->setAcceptDrops(true);
}

} // namespace

void DragAcceptFiles(HWND window, BOOL accept) {
    RunOnUiThread([&] {
        if (!WindowOnUiThread(window))
            return;
        if (accept) {
            s_accepting.insert(window);
            InstallDropFilter();
        } else {
            s_accepting.erase(window);
        }
    });
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT cch) {
    if (!drop)
        return 0;
    if (index == 0xFFFFFFFF)
        return (UINT)drop->paths.size();
    if (index >= drop->paths.size())
        return 0;
    const std::wstring& path = drop->paths[index];
    if (path.empty())
        return 0;
    if (!file)
        return (UINT)path.size();
    if (path.size() + 1 > cch)
        return 0;
    path.copy(file, path.size());
    file[path.size()] = L'\0';
    return (UINT)path.size();
}

void DragFinish(HDROP drop) {
    delete drop;
}
