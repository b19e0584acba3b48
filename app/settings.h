// SPDX-License-Identifier: MIT
// The values kept between runs under the current user's settings key.
#pragma once

#include "shared/saved_setting.h"

// Fills the fields from the settings, and shows the download folder where
// no store directory was chosen; puts the receiving mode kept in force.
void RestoreSettings();
