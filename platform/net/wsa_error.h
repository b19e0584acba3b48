// SPDX-License-Identifier: MIT
// The per-thread Winsock error of the layer's socket calls.
#pragma once

void WsaSetError(int error);
