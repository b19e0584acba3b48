// SPDX-License-Identifier: MIT
// The main window's commands, used by its dialog procedure.
#pragma once

#include "platform/ui.h"

// The command table: runs the action of a WM_COMMAND; FALSE when the id is not one of ours.
BOOL RunMainCommand(WORD id, WORD code);
// Runs a chooser dialog modally over the main window; its code is ignored.
void RunChooser(WORD templateId, DLGPROC procedure);
// Stores the recipient and starts a send.
void StartSend();
void ShowAboutBox();
