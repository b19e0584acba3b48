// SPDX-License-Identifier: MIT
// The factories of the common control classes, each in a file of its own.
// control_classes.cpp registers them from a static initialiser; the window
// system's library asks the linker for that file by name, since nothing
// else names it (a static library leaves out a file nobody names).
#pragma once

#include "platform/controls/controls.h"
#include "platform/window/internal/control_registry.h"
#include "platform/window/internal/parent_notify.h"

WindowObject* CreateEditControl(const ControlCreateParams& params);
WindowObject* CreateButtonControl(const ControlCreateParams& params);
WindowObject* CreateStaticControl(const ControlCreateParams& params);
WindowObject* CreateProgressControl(const ControlCreateParams& params);
WindowObject* CreateListBoxControl(const ControlCreateParams& params);
WindowObject* CreateTreeViewControl(const ControlCreateParams& params);
