// SPDX-License-Identifier: MIT
// How copies of Zaprel find each other on the local network: the DNS-SD
// service every running server announces and the nearby-computers chooser
// looks for.
#pragma once

#include "platform/base/base.h"

#define NEARBY_SERVICE_TYPE L"_zaprel._tcp"

// Announces this copy's server, listening on `port`, on the local network
// with the program's version in the TXT record.
void AnnounceThisCopy(WORD port);
// Takes the announcement back: the server has stopped.
void WithdrawThisCopy();
