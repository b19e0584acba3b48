// The three values kept between runs under the current user's settings key.
#pragma once

#include "platform/base/base.h"

#define SETTINGS_KEY L"Software\\Velstro\\Zaprel"

void RestoreSettings();
void SaveSetting(LPCWSTR name, LPCWSTR text);
