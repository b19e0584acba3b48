// SPDX-License-Identifier: MIT
// The X11 launch feedback (see internal/launch_feedback.h), over the window
// system's own X connection.
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

#include "platform/instance/launch_tokens.h"
#include "platform/shell/internal/launch_feedback.h"

namespace {

// The window system's connection when it is X11's and usable, else null (a
// process without the window system too).
xcb_connection_t* X11Connection() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && !xcb_connection_has_error(connection) ? connection : nullptr;
}

struct Atoms {
    xcb_atom_t startupInfoBegin = XCB_ATOM_NONE;
    xcb_atom_t startupInfo = XCB_ATOM_NONE;
    xcb_atom_t startupId = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
};

// Every name asked at once: one round trip.
bool InternAtoms(xcb_connection_t* connection, Atoms* atoms) {
    struct Named {
        const char* name;
        xcb_atom_t* atom;
        xcb_intern_atom_cookie_t cookie;
    } named[] = {
        {"_NET_STARTUP_INFO_BEGIN", &atoms->startupInfoBegin, {}},
        {"_NET_STARTUP_INFO", &atoms->startupInfo, {}},
        {"_NET_STARTUP_ID", &atoms->startupId, {}},
        {"_NET_ACTIVE_WINDOW", &atoms->activeWindow, {}},
        {"UTF8_STRING", &atoms->utf8String, {}},
    };
    for (Named& n : named)
        n.cookie = xcb_intern_atom(connection, 0, (uint16_t)std::strlen(n.name), n.name);
    bool all = true;
    for (Named& n : named) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, n.cookie, nullptr);
        *n.atom = reply ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
        all = all && *n.atom != XCB_ATOM_NONE;
        std::free(reply);
    }
    return all;
}

// The root window of the screen DISPLAY names, where launchers listen.
xcb_window_t RootWindow(xcb_connection_t* connection) {
    char* host = nullptr;
    int display = 0, screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    xcb_window_t first = roots.rem > 0 ? roots.data->root : (xcb_window_t)XCB_WINDOW_NONE;
    for (int index = 0; roots.rem > 0; xcb_screen_next(&roots), ++index)
        if (index == screen)
            return roots.data->root;
    return first;
}

// The time of the user's action that started the launch: the number after
// the ID's last "_TIME"; 0 (no time) when there is none.
uint32_t LaunchTime(const QByteArray& startupId) {
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    uint64_t time = 0;
    int digits = 0;
    for (qsizetype i = at + 5; i < startupId.size() && startupId[i] >= '0' && startupId[i] <= '9';
         ++i) {
        time = time * 10 + (uint64_t)(startupId[i] - '0');
        if (++digits > 10)
            return 0;
    }
    return digits > 0 && time <= UINT32_MAX ? (uint32_t)time : 0;
}

// "remove: ID=..." with the ID quoted, so that a space, a quote or a
// backslash in it reaches the launcher as it stands.
QByteArray RemoveMessage(const QByteArray& startupId) {
    QByteArray message = "remove: ID=\"";
    for (char c : startupId) {
        if (c == '"' || c == '\\')
            message += '\\';
        message += c;
    }
    return message + '"';
}

// Sends a startup notification message to the root window, as client
// messages of 20 bytes each, the first of type _NET_STARTUP_INFO_BEGIN; the
// NUL after the text ends it.
void SendStartupMessage(xcb_connection_t* connection, const Atoms& atoms, xcb_window_t root,
                        const QByteArray& text) {
    // The pieces name a window of the sender's, which tells one message from
    // another; one made for it serves, and goes after it.
    const xcb_window_t sender = xcb_generate_id(connection);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, sender, root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    const QByteArray bytes = text + '\0';
    for (qsizetype at = 0; at < bytes.size(); at += 20) {
        xcb_client_message_event_t piece = {};
        piece.response_type = XCB_CLIENT_MESSAGE;
        piece.format = 8;
        piece.window = sender;
        piece.type = at == 0 ? atoms.startupInfoBegin : atoms.startupInfo;
        std::memcpy(piece.data.data8, bytes.constData() + at,
                    (size_t)std::min<qsizetype>(20, bytes.size() - at));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&piece));
    }
    xcb_destroy_window(connection, sender);
}

// Waits until the server has handled every request sent so far: the process
// may end right after, and its requests must not go with it.
void Sync(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

bool EndLaunch(xcb_connection_t* connection, const Atoms& atoms, const QByteArray& startupId) {
    const xcb_window_t root = RootWindow(connection);
    if (root == XCB_WINDOW_NONE)
        return false;
    SendStartupMessage(connection, atoms, root, RemoveMessage(startupId));
    Sync(connection);
    return true;
}

} // namespace

void ActivateForLaunch(QWidget* window, const QByteArray& startupId) {
    xcb_connection_t* connection = X11Connection();
    Atoms atoms;
    if (!connection || startupId.isEmpty() || !window || !InternAtoms(connection, &atoms))
        return;
    const auto id = (xcb_window_t)window->winId();
    // The window now answers this launch, as a new window of it would: some
    // window managers activate it with the launch's time when this changes.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms.startupId, atoms.utf8String, 8,
                        (uint32_t)startupId.size(), startupId.constData());
    if (const uint32_t time = LaunchTime(startupId)) {
        xcb_client_message_event_t request = {};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = id;
        request.type = atoms.activeWindow;
        request.data.data32[0] = 1; // asked by an application
        request.data.data32[1] = time;
        request.data.data32[2] = XCB_WINDOW_NONE;
        xcb_send_event(connection, 0, RootWindow(connection),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&request));
    }
    EndLaunch(connection, atoms, startupId);
}

void EndLaunchLeftOpen(bool windowShown) {
    // A window of this process showed: the window system ended the launch
    // with it.
    if (windowShown)
        return;
    const QByteArray startupId = QByteArray::fromStdString(PendingLaunchTokens().startupId);
    xcb_connection_t* connection = X11Connection();
    Atoms atoms;
    if (startupId.isEmpty() || !connection || !InternAtoms(connection, &atoms))
        return;
    if (EndLaunch(connection, atoms, startupId))
        ForgetStartupId();
}
