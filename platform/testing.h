// Hooks for tests: drive and read the window, point the device sources at
// fixtures. Program code never includes this.
#pragma once

#include "platform/base/base_testing.h"
#include "platform/base/heap_testing.h"
#include "platform/ndis/ndis_testing.h"
#include "platform/net/net_testing.h"
#include "platform/testing/window/ui_testing.h"
