// SPDX-License-Identifier: MIT
// What screen readers learn of the window system beyond what each widget
// tells them itself.
#pragma once

class DialogWindow;

// Names each edit of a dialog by the static text before it, as a native dialog
// does, and each push button whose text is no word ("...") by that label too.
// Call once the template's controls exist.
void NameControlsByLabels(DialogWindow* dialog);

// Puts the device screen's open popup menus on the accessibility tree as its
// children, so that they and their items are found while shown.
void InstallScreenAccessibility();
