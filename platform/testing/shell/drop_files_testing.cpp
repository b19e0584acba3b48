// SPDX-License-Identifier: MIT
// Test hook: files dropped on the device screen as a drag from the desktop
// would drop them.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <string>
#include <vector>

#include "platform/shell/internal/device_screen.h"
#include "platform/testing/shell/drop_testing.h"
#include "platform/window/internal/ui_thread.h"

namespace uitest {

// Plays a file drag from the desktop by sending Qt's enter, move and drop events, in that order,
// to the widget at the middle of the dialog area. The paths travel as file URLs in one QMimeData
// that outlives all three events. Without a screen the result is false, and an enter that is not
// accepted ends the drag before the move and the drop.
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
        // Events carry positions in the receiver's own coordinates: a middle of (120, 160) over a
        // child placed at (20, 60) becomes (100, 100).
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
