// SPDX-License-Identifier: MIT
// Driver handles and the requests the two drivers answer.
#include <cstring>
#include <cwchar>
#include <map>

#include "platform/base/handles.h"
#include "platform/base/mutex.h"
#include "platform/ndis/ndis.h"
#include "platform/ndis/net_class.h"
#include "platform/ndis/sources.h"

namespace {

using ndis::Driver;

using handles::kDriverTag;

// Guards both the table and the counter below. A request copies what it needs out of the table and
// lets go before it does its work.
Mutex s_handlesLock;
std::map<uintptr_t, Driver> s_handles GUARDED_BY(s_handlesLock);
// Grows with each handle given out and never steps back, so the value of a closed handle is not
// soon given to another one.
uintptr_t s_nextHandle GUARDED_BY(s_handlesLock) = 1;

// Hands back a copy of the driver, so the caller needs no lock afterwards and a close on another
// thread cannot pull the entry from under it.
bool DriverOf(HANDLE handle, Driver& driver) {
    MutexLock hold(s_handlesLock);
    auto it = s_handles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == s_handles.end())
        return false;
    driver = it->second;
    return true;
}

// Folds only a to z, so "nds0:" matches "NDS0:". The loop stops at the end of the shorter name;
// the last comparison then holds only if both ended, which turns down "NDS0" and "NDS0:x".
bool SameDeviceName(LPCWSTR a, LPCWSTR b) {
    for (; *a && *b; ++a, ++b) {
        wchar_t x = (*a >= L'a' && *a <= L'z') ? *a - L'a' + L'A' : *a;
        wchar_t y = (*b >= L'a' && *b <= L'z') ? *b - L'a' + L'A' : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

BOOL Fail(DWORD error, LPDWORD bytesReturned) {
    if (bytesReturned)
        *bytesReturned = 0;
    SetLastError(error);
    return FALSE;
}

BOOL GetAdapterNames(LPVOID out, DWORD outSize, LPDWORD bytesReturned) {
    std::vector<std::wstring> names;
    DWORD error = 0;
    if (!ndis::ListInterfaces(names, error))
        return Fail(error, bytesReturned);
    // For "lo" and "eth0" this comes to 1 + 3 + 5 = 9 characters; with no interfaces the list is
    // the single closing NUL.
    size_t chars = 1; // the empty name that ends the list
    for (const std::wstring& name : names)
        chars += name.size() + 1;
    const size_t bytes = chars * sizeof(WCHAR);
    // The count comes back as 0 here, not as the size needed, so the caller must retry with a
    // larger buffer of its own choosing.
    if (!out || bytes > outSize)
        return Fail(ERROR_INSUFFICIENT_BUFFER, bytesReturned);
    WCHAR* p = static_cast<WCHAR*>(out);
    for (const std::wstring& name : names) {
        std::memcpy(p, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        p += name.size() + 1;
    }
    *p = L'\0';
    if (bytesReturned)
        *bytesReturned = (DWORD)bytes;
    return TRUE;
}

// The entry leaves the table under the lock, so of two threads closing the same handle only one
// gets to CloseDevice; the other finds nothing and gets false.
bool CloseDriver(uintptr_t handle) {
    Driver driver;
    {
        MutexLock hold(s_handlesLock);
        auto it = s_handles.find(handle);
        if (it == s_handles.end())
            return false;
        driver = it->second;
        s_handles.erase(it);
    }
    ndis::CloseDevice(driver);
    return true;
}

BOOL QueryOid(LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD bytesReturned) {
    if (!in || !out || inSize < sizeof(NDISUIO_QUERY_OID) || outSize < sizeof(NDISUIO_QUERY_OID))
        return Fail(ERROR_INVALID_PARAMETER, bytesReturned);
    NDISUIO_QUERY_OID query;
    // Working on a copy puts no alignment demand on the caller's buffers and lets input and output
    // be the same memory.
    std::memcpy(&query, in, sizeof query);
    if (query.Oid != OID_GEN_PHYSICAL_MEDIUM || !query.ptcDeviceName)
        return Fail(ERROR_INVALID_PARAMETER, bytesReturned);
    DWORD medium = 0, error = 0;
    if (!ndis::QueryPhysicalMedium(query.ptcDeviceName, medium, error))
        return Fail(error, bytesReturned);
    // Lowest byte first whatever the host's byte order: a medium of 1 becomes 1, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
        query.Data[i] = (BYTE)(medium >> (8 * i));
    std::memcpy(out, &query, sizeof query);
    if (bytesReturned)
        *bytesReturned = sizeof query;
    return TRUE;
}

} // namespace

// Only the name and the creation mode are looked at. Once OpenDevice has succeeded, every way out
// without a handle must call CloseDevice, or the opening stays unmatched.
HANDLE CreateFileW(LPCWSTR name, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD,
                   HANDLE) {
    if (!name || creation != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    Driver driver;
    if (SameDeviceName(name, L"NDS0:")) {
        driver = Driver::Ndis;
    } else if (SameDeviceName(name, L"UIO1:")) {
        driver = Driver::NdisUio;
    } else {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DWORD error = 0;
    if (!ndis::OpenDevice(driver, error)) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    if (!ndis::NetClassPresent(error)) {
        ndis::CloseDevice(driver);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    // Set before the handle is given out, so that a caller can close it from the moment it has it.
    handles::SetDriverCloser(CloseDriver);
    MutexLock hold(s_handlesLock);
    try {
        // The tagged value is both the table's key and the handle itself, so lookups use the
        // handle as it comes.
        uintptr_t handle = kDriverTag | s_nextHandle;
        s_handles.emplace(handle, driver);
        // Reached only after the insertion succeeded; a failed one uses up no number.
        ++s_nextHandle;
        return reinterpret_cast<HANDLE>(handle);
    } catch (...) {
        ndis::CloseDevice(driver);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
}

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     LPOVERLAPPED overlapped) {
    Driver driver;
    // The handle is checked first, so an unknown one gives ERROR_INVALID_HANDLE whatever the other
    // arguments are.
    if (!DriverOf(device, driver))
        return Fail(ERROR_INVALID_HANDLE, bytesReturned);
    if (overlapped)
        return Fail(ERROR_INVALID_PARAMETER, bytesReturned);
    try {
        // A code sent to the wrong driver, such as the adapter names on "UIO1:", matches neither
        // test and ends as ERROR_INVALID_PARAMETER.
        if (driver == Driver::Ndis && ioControlCode == IOCTL_NDIS_GET_ADAPTER_NAMES)
            return GetAdapterNames(outBuffer, outBufferSize, bytesReturned);
        if (driver == Driver::NdisUio && ioControlCode == IOCTL_NDISUIO_QUERY_OID_VALUE)
            return QueryOid(inBuffer, inBufferSize, outBuffer, outBufferSize, bytesReturned);
    } catch (...) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY, bytesReturned);
    }
    return Fail(ERROR_INVALID_PARAMETER, bytesReturned);
}
