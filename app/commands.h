// The main window's commands and start-up, used by its dialog procedure.
#pragma once

#include "platform/ui/ui.h"

// The command table: runs the action of a WM_COMMAND; FALSE when the id is not one of ours.
BOOL RunMainCommand(WORD id, WORD code);
// The start-up sequence of WM_INITDIALOG; then the file the program was
// opened with, if any (null or empty: none), is chosen.
void StartMainWindow(LPCWSTR openedFile);
// Runs a chooser dialog modally over the main window; its code is ignored.
void RunChooser(WORD templateId, DLGPROC procedure);
// True while a chooser runs over the main window.
bool ChooserIsOpen();
// Stores the recipient and starts a send.
void StartSend();
void ShowAboutBox();
