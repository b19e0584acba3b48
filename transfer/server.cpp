// Placeholder until the receiving server lands.
#include "transfer/server.h"

DWORD ServerThread(LPVOID) { return 0; }
