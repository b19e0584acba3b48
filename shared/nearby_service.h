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

// While on, the names of the nearby computers are kept known (a browse runs
// in the background), so that one can be named by its address.
void KeepNearbyNames(bool on);
// The name the nearby computer at this dotted address goes by, into name
// (size characters); false when none is known or it does not fit.
bool NearbyNameOf(LPCWSTR address, WCHAR* name, int size);
