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

#include "platform/ui/drop_testing.h"
#include "platform/ui/internal/device_screen.h"
#include "platform/ui/internal/dialog.h"
#include "platform/ui/internal/ui_thread.h"
#include "platform/ui/internal/window_object.h"
#include "platform/ui/shellapi.h"

// Turns local files dragged over the device screen into WM_DROPFILES for the active dialog.
// DragAcceptFiles adds a dialog to the accepting set and installs one application-wide event
// filter, which checks each drag against that set. On a drop the filter copies the paths into a
// heap object and posts it, and the receiver reads it with DragQueryFileW and must release it with
// DragFinish. The set is used on the UI thread only, so it needs no lock.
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
    // Only the top dialog counts: an accepting dialog below another one gets nothing.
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

// Turns "/docs/a.txt" into "\docs\a.txt". An empty result still takes a place in the list, so the
// other items keep their indexes.
std::wstring DevicePathOf(const QString& hostPath) {
    // A backslash inside a host name would read as a separator.
    if (hostPath.contains(QLatin1Char('\\')))
        return std::wstring();
    QString device = hostPath;
    return device.replace(QLatin1Char('/'), QLatin1Char('\\')).toStdWString();
}

void Deliver(HWND dialog, const QMimeData* data) {
    // The paths are copied now because the mime data belongs to the drag and may be gone when the
    // posted call runs.
    auto* drop = new HDROP__;
    for (const QUrl& url : data->urls())
        drop->paths.push_back(DevicePathOf(url.toLocalFile()));
    // Delivered from the event loop, not from inside the drag's handling.
    PostToUiThread([dialog, drop] {
        // When the dialog has gone or the dispatch returns false, no receiver will release the
        // object, so it is freed here.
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
        // The filter sits on the application and sees the events of every object, so anything
        // outside the device screen passes through untouched.
        if (!screen || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != screen)
            return false;
        // Enter and move events derive from QDropEvent too, so the cast holds for all three types.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasUrls())
            return false;
        // Looked up anew for each event, as the active dialog can change during a drag.
        HWND target = DropTarget();
        if (!target || !AllLocalFiles(drag->mimeData())) {
            drag->ignore();
            // Returning true keeps the event from the widget under the pointer, which could
            // otherwise accept it after all.
            return true;
        }
        // Forced to a copy, so that a source offering a move does not remove its files afterwards.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        if (type == QEvent::Drop)
            Deliver(target, drag->mimeData());
        return true;
    }
};

void InstallDropFilter() {
    // Created once and kept for the life of the process; a second filter would deliver each drop
    // twice.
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
            // The filter stays installed and now refuses file drags over this dialog, since it is
            // no longer a drop target.
            s_accepting.erase(window);
        }
    });
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT cch) {
    if (!drop)
        return 0;
    if (index == 0xFFFFFFFF)
        return (UINT)drop->paths.size();
    // Here the index is a real item number; the value tested above asks for the count, which
    // includes items with an empty path.
    if (index >= drop->paths.size())
        return 0;
    const std::wstring& path = drop->paths[index];
    if (path.empty())
        return 0;
    if (!file)
        return (UINT)path.size();
    // The buffer must hold the terminator as well: a path of 10 characters needs cch of 11, and
    // with 10 nothing is written and 0 is returned.
    if (path.size() + 1 > cch)
        return 0;
    path.copy(file, path.size());
    file[path.size()] = L'\0';
    return (UINT)path.size();
}

void DragFinish(HDROP drop) {
    delete drop;
}

namespace uitest {

// Sends enter, move and drop in turn to the widget in the middle of the dialog area. True means
// the drop was accepted; WM_DROPFILES is only posted by then, so a test must still wait for its
// effect.
bool DropFiles(const std::vector<std::wstring>& hostPaths) {
    return CallOnUiThread<bool>([&] {
        DeviceScreen* screen = DeviceScreen::Existing();
        if (!screen)
            return false;
        QList<QUrl> urls;
        for (const std::wstring& p : hostPaths)
            urls << QUrl::fromLocalFile(QString::fromStdWString(p));
        QMimeData data;
        data.setUrls(urls);
        QWidget* area = screen->dialogArea();
        QPoint middle = area->rect().center();
        QWidget* under = area->childAt(middle);
        QWidget* target = under ? under : area;
        QPointF at = target->mapFrom(area, middle);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    });
}

} // namespace uitest
