// SPDX-License-Identifier: MIT
// The process's module: the instance handle that WinMain receives. Resources
// belong to this one module, whatever instance a caller passes.
#pragma once

#include "platform/base/base.h"

HINSTANCE ThisModuleInstance();

struct ICONRESOURCE;
// The program's icon: its group icon of the lowest number; null when it has none.
const ICONRESOURCE* ProgramIcon();
