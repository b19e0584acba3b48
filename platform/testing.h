// SPDX-License-Identifier: MIT
// What tests use of the layer: drive and read the window, put fixtures in the
// host's place, make the layer's calls fail. The one header tests include;
// program code never does. Its code is the testing library (platform/testing/),
// which only tests link.
#pragma once

#include "platform/testing/base/base_testing.h"
#include "platform/testing/desktop/desktop_testing.h"
#include "platform/testing/fs/fs_testing.h"
#include "platform/testing/instance/instance_testing.h"
#include "platform/testing/ndis/ndis_testing.h"
#include "platform/testing/nearby/nearby_testing.h"
#include "platform/testing/net/net_testing.h"
#include "platform/testing/window/ui_testing.h"
