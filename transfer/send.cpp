// Placeholder until the send worker lands.
#include "transfer/send.h"

DWORD SendThread(LPVOID) { return 0; }
