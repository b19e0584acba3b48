// The factories of the common control classes (control_classes.cpp registers
// them with the window core).
#pragma once

#include "platform/controls/controls.h"
#include "platform/window/internal/control_registry.h"

WindowObject* CreateEditControl(const ControlCreateParams& params);
WindowObject* CreateButtonControl(const ControlCreateParams& params);
WindowObject* CreateStaticControl(const ControlCreateParams& params);
WindowObject* CreateProgressControl(const ControlCreateParams& params);
WindowObject* CreateListBoxControl(const ControlCreateParams& params);
WindowObject* CreateTreeViewControl(const ControlCreateParams& params);
