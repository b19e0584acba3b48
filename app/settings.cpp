// Placeholder until the settings land.
#include "app/settings.h"

void RestoreSettings() {}

void SaveSetting(LPCWSTR, LPCWSTR) {}
