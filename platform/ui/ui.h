// Everything of the window system, for program code that uses several parts of it.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell.h"
#include "platform/ui/windows.h"
