// Placeholder until the address lookup lands.
#include "netinfo/local_address.h"

BOOL GetLocalIPAddress(LPWSTR text) {
    text[0] = L'\0';
    return FALSE;
}
