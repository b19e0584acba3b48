// The send worker: one file to the typed recipient.
#pragma once

#include "platform/base/base.h"

DWORD SendThread(LPVOID parameter);
