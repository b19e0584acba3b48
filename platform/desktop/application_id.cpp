// SPDX-License-Identifier: MIT
// The application id, as the build states it once.
#include "platform/desktop/application_id.h"

#include <QGuiApplication>
#include <QString>

const char* ApplicationId() {
    return ZAPREL_APP_ID;
}

void NameApplicationForTheDesktop() {
    const QString id = QString::fromLatin1(ApplicationId());
    // Qt's X11 platform takes the window class from the application name,
    // and its Wayland platform the app_id from the desktop file name.
    QGuiApplication::setApplicationName(id);
    QGuiApplication::setDesktopFileName(id);
}
