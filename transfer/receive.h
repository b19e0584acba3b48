// The receive worker: one file from one accepted connection.
#pragma once

#include "platform/base/base.h"

// parameter: the accepted SOCKET itself, which the worker owns from then on.
DWORD ReceiveThread(LPVOID parameter);
