// SPDX-License-Identifier: MIT
// Writing one of the values kept between runs, for any part of the program
// that changes one (the recipient, the store directory, the file chosen last).
#pragma once

#include "platform/base/base.h"

#define SETTINGS_KEY L"Software\\Velstro\\Zaprel"

// The status line's sentences for a settings file that could not be read:
// moved aside, the settings starting afresh; or one that cannot be read at
// all, left as it is, nothing saved while it stays so.
extern const WCHAR SETTINGS_RESET_TEXT[];
extern const WCHAR SETTINGS_UNREADABLE_TEXT[];
// Says on standard error, once a run, that the settings file could not be
// read and was moved aside; true for the call that said it.
bool TellSettingsReset();
// The same, once a run, for a settings file that cannot be read at all.
bool TellSettingsUnreadable();

// Stores a text value under the settings key; silent when the store fails,
// so the program carries on with the value shown.
void SaveSetting(LPCWSTR name, LPCWSTR text);
