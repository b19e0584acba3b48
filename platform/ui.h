// SPDX-License-Identifier: MIT
// Everything of the window system, for program code that uses several parts of it.
#pragma once

#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/resources.h"
#include "platform/shell/shell.h"
#include "platform/window/windows.h"
