// SPDX-License-Identifier: MIT
// The two network drivers: "NDS0:" lists the host's network interfaces and
// "UIO1:" answers the physical medium of one of them.
#pragma once

#include "platform/base/base.h"

// ---- Opening a driver ----
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define OPEN_EXISTING 3u
#define FILE_FLAG_OVERLAPPED 0x40000000u

// Opens "NDS0:" or "UIO1:" (OPEN_EXISTING only). Returns INVALID_HANDLE_VALUE
// on failure with the reason in GetLastError. The handle is released with
// CloseHandle.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile);

// ---- Driver requests ----
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// Sizes are in bytes of memory. Requests complete before the call returns;
// an overlapped operation is not supported (pass null).
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     LPOVERLAPPED overlapped);

// On "NDS0:": no input. The output receives the interface names as wide
// texts, each ended by a NUL, the list ended by an empty name. Fails with
// ERROR_INSUFFICIENT_BUFFER, writing nothing, when the list does not fit.
#define IOCTL_NDIS_GET_ADAPTER_NAMES 0x0017003Au

// On "UIO1:": an NDISUIO_QUERY_OID record as input and as output.
#define IOCTL_NDISUIO_QUERY_OID_VALUE 0x00120804u

typedef ULONG NDIS_OID;
#define OID_GEN_PHYSICAL_MEDIUM 0x00010202u

// Values of the physical medium.
#define NdisPhysicalMediumUnspecified 0u
#define NdisPhysicalMediumWirelessLan 1u

struct NDISUIO_QUERY_OID {
    NDIS_OID Oid;
    LPWSTR ptcDeviceName; // the interface's wide name
    BYTE Data[4];         // the answer, a 32-bit little-endian value
};
typedef NDISUIO_QUERY_OID* PNDISUIO_QUERY_OID;
