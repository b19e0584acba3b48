// SPDX-License-Identifier: MIT
// The name the desktop knows the program by.
#pragma once

// The application id: the name of the program's desktop entry (without
// ".desktop") and of its icon. The desktop matches windows and
// notifications to the entry by it: it is the Wayland app_id, the X11
// window class and the notifications' desktop-entry.
const char* ApplicationId();

// Makes the application id the window system's name for the program. Called
// once the application exists and before its first window.
void NameApplicationForTheDesktop();
