// SPDX-License-Identifier: MIT
// The program's icon IDI_APP: 96 x 96 pixels, 32 bits, drawn from the design
// in icon_design.h.
#include "platform/ui.h"
#include "res/icon_design.h"
#include "res/resource.h"

namespace {

const int kSize = 96;

DWORD s_pixels[kSize * kSize];

const ICONRESOURCE kIcon = {kSize, kSize, s_pixels};

const bool kRegistered = (icondesign::Draw(kSize, s_pixels),
                          RegisterResource(RT_GROUP_ICON, IDI_APP, &kIcon, sizeof(kIcon)));

} // namespace
