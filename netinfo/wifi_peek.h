// SPDX-License-Identifier: MIT
// The wireless adapter probe: asks the network drivers which adapters are
// wireless LAN adapters.
#pragma once

#include "platform/base/base.h"

// Sizes of wide texts given to and reported by CWifiPeek::GetAdapters count
// two bytes per character, as the handheld counts them.
#define WIFI_BYTES_PER_CHAR 2

class CWifiPeek {
  public:
    // Opens the NDISUIO driver; a failed open leaves m_hDriver null.
    CWifiPeek();
    // Closes the driver when it is open.
    ~CWifiPeek();
    CWifiPeek(const CWifiPeek&) = delete;
    CWifiPeek& operator=(const CWifiPeek&) = delete;

    // True when the driver is open afterwards; an open driver stays as it is.
    bool OpenDriver();
    // Closes m_hDriver and sets it to null; only while the driver is open.
    void CloseDriver();
    // True when the named adapter counts as wireless.
    bool IsWireless(LPCWSTR name);
    // buffer receives the wireless adapters' names joined with ","; length is
    // the buffer's size in bytes on entry and the result's length in bytes,
    // without the terminator, on success. Fails, writing nothing, when the
    // result with its terminator does not fit.
    bool GetAdapters(LPWSTR buffer, DWORD& length);

    CRITICAL_SECTION m_cs; // held by GetAdapters for its whole run
    HANDLE m_hDriver;      // the open NDISUIO driver, or null
};
