// SPDX-License-Identifier: MIT
// The listener on TCP port 2904 that starts one receive worker per connection.
#pragma once

#include "platform/base/base.h"

DWORD ServerThread(LPVOID parameter);
