// SPDX-License-Identifier: MIT
// Every header of the layer the program sees, in one translation unit and in
// an order where a constant defined twice would clash: each is defined once.
#include "platform/fs/find.h"
#include "platform/fs/stdio.h"
#include "platform/ndis/iphlpapi.h"
#include "platform/ndis/ndis.h"
#include "platform/net/winsock.h"
#include "platform/reg/registry.h"
#include "platform/ui.h"
