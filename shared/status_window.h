// SPDX-License-Identifier: MIT
// The window's face of the status surface (status_face.h): the main window's
// status line, progress bar, Send and Stop, its fields, its boxes, and the
// desktop's notices beside them.
#pragma once

// Puts the window's face in force; called once at start, before the server.
void UseWindowStatusFace();
