// SPDX-License-Identifier: MIT
// CWifiPeek: the NDIS driver lists the adapters, the NDISUIO driver tells the
// physical medium of each one.
#include "netinfo/wifi_peek.h"

#include <cstring>

#include "netinfo/adapter_name.h"
#include "netinfo/trace_line.h"
#include "platform/ndis/ndis.h"

namespace {

// The driver's name list: 2048 bytes on the device, 1024 wide characters.
const DWORD NAME_LIST_CHARS = 1024;

// Adapters that are never wireless LAN (dial-up, tunnels, infrared, USB
// networking, cellular): passed over without asking the driver.
const LPCWSTR PASSED_OVER_ADAPTERS[] = {L"ASYNCMAC1", L"IRSIR1", L"L2TP1",     L"PPTP1",
                                        L"RNDISFN1",  L"WWAN1",  L"XSC1_IRDA1"};

// Wireless adapters whose drivers do not answer the medium query reliably.
const LPCWSTR HARDCODED_WIRELESS_ADAPTERS[] = {L"TIACXWLN1", L"TNETWLN1"};

// The list's length is deduced from the array, so a name can be added to a list without changing a
// count. AdapterNamesEqual decides what counts as the same name.
template <size_t N> bool IsOneOf(LPCWSTR name, const LPCWSTR (&names)[N]) {
    for (LPCWSTR candidate : names) {
        if (AdapterNamesEqual(name, candidate))
            return true;
    }
    return false;
}

// A failed open gives INVALID_HANDLE_VALUE, not null, so callers must compare with that value.
HANDLE OpenDevice(LPCWSTR device, DWORD flagsAndAttributes) {
    return CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, flagsAndAttributes, INVALID_HANDLE_VALUE);
}

} // namespace

CWifiPeek::CWifiPeek() : m_hDriver(nullptr) {
    // The lock is set up whether or not the driver opens, so after a failed open the object still
    // stands and OpenDriver can be called again.
    InitializeCriticalSection(&m_cs);
    OpenDriver();
}

CWifiPeek::~CWifiPeek() {
    // CloseDriver does not test the handle itself, so the test is made here.
    if (m_hDriver)
        CloseDriver();
    DeleteCriticalSection(&m_cs);
}

bool CWifiPeek::OpenDriver() {
    static const char* const OPERATION = "CWifiPeek::OpenDriver";
    // Opening again would overwrite m_hDriver and lose the handle already held.
    if (m_hDriver) {
        TraceLine("%s: driver already opened!", OPERATION);
        return true;
    }
    HANDLE driver = OpenDevice(L"UIO1:", FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED);
    if (driver == INVALID_HANDLE_VALUE) {
        TraceLine("%s: failed to open NDISUIO driver. Err: %d", OPERATION, (int)GetLastError());
        return false;
    }
    // Stored only after the check above, so m_hDriver never holds INVALID_HANDLE_VALUE; the tests
    // for an open driver look for null alone.
    m_hDriver = driver;
    TraceLine("%s: opened NDISUIO driver ok.", OPERATION);
    return true;
}

void CWifiPeek::CloseDriver() {
    CloseHandle(m_hDriver);
    m_hDriver = nullptr;
    TraceLine("%s: closing driver.", "CWifiPeek::CloseDriver");
}

bool CWifiPeek::IsWireless(LPCWSTR name) {
    static const char* const OPERATION = "CWifiPeek::IsWireless";
    TraceLine("%s starting...", OPERATION);
    // Comes before the driver is asked, so these names count as wireless even when the NDISUIO
    // driver did not open.
    if (IsOneOf(name, HARDCODED_WIRELESS_ADAPTERS)) {
        TraceLine("adapter %S is hardcoded to be wireless", name);
        return true;
    }
    NDISUIO_QUERY_OID query;
    std::memset(&query, 0, sizeof query);
    query.Oid = OID_GEN_PHYSICAL_MEDIUM;
    query.ptcDeviceName = const_cast<LPWSTR>(name);
    DWORD returned = 0;
    // The same structure carries the question in and the answer out, so query.Data is meaningful
    // only after this call succeeds. A failed query counts as not wireless, which makes
    // GetAdapters leave the adapter out.
    if (!DeviceIoControl(m_hDriver, IOCTL_NDISUIO_QUERY_OID_VALUE, &query, sizeof query, &query,
                         sizeof query, &returned, nullptr)) {
        TraceLine("%s: cannot query adapter %S phys medium. Err: %d", OPERATION, name,
                  (int)GetLastError());
        return false;
    }
    // The answer arrives as bytes, lowest first: 01 02 00 00 would give 0x0201. Joining them by
    // shifts does not depend on the alignment of Data or the host's byte order.
    DWORD medium = (DWORD)query.Data[0] | ((DWORD)query.Data[1] << 8) |
                   ((DWORD)query.Data[2] << 16) | ((DWORD)query.Data[3] << 24);
    if (medium == NdisPhysicalMediumWirelessLan) {
        TraceLine("%s: adapter %S is wireless.", OPERATION, name);
        return true;
    }
    TraceLine("%s: adapter %S is not wireless.", OPERATION, name);
    return false;
}

// Two drivers take part: the name list comes from a handle opened and closed within this call,
// while each name is then put to IsWireless, which uses the long-lived m_hDriver.
bool CWifiPeek::GetAdapters(LPWSTR buffer, DWORD& length) {
    static const char* const OPERATION = "CWifiPeek::GetAdapters";
    if (!buffer || length < 2) {
        length = 0;
        return false;
    }
    TraceLine("%s starting...", OPERATION);
    // There is no return between here and LeaveCriticalSection; failures fall through with result
    // still false, so the lock and the ndis handle are both released.
    EnterCriticalSection(&m_cs);
    bool result = false;
    HANDLE ndis = OpenDevice(L"NDS0:", FILE_ATTRIBUTE_NORMAL);
    if (ndis != INVALID_HANDLE_VALUE) {
        WCHAR names[NAME_LIST_CHARS];
        DWORD returned = 0;
        if (DeviceIoControl(ndis, IOCTL_NDIS_GET_ADAPTER_NAMES, nullptr, 0, names, sizeof names,
                            &returned, nullptr)) {
            // The result is never longer than the list it is taken from.
            WCHAR adapters[NAME_LIST_CHARS];
            DWORD chars = 0;
            DWORD bytes = 0;
            DWORD at = 0;
            // Names follow one another, each ended by a NUL, and an empty name ends the list. With
            // "A", NUL, "B", NUL, NUL the names start at 0 and 2, and the loop stops at 4.
            while (at < NAME_LIST_CHARS && names[at] != L'\0') {
                DWORD end = at;
                while (end < NAME_LIST_CHARS && names[end] != L'\0')
                    ++end;
                if (end == NAME_LIST_CHARS)
                    break; // a name cut off by the end of the list
                LPCWSTR name = names + at;
                DWORD nameChars = end - at;
                // Moved on before the adapter is judged, so that the continue below cannot meet
                // the same name again.
                at = end + 1;
                TraceLine("%s: found adapter %S...", OPERATION, name);
                if (IsOneOf(name, PASSED_OVER_ADAPTERS) || !IsWireless(name))
                    continue;
                DWORD comma = chars > 0 ? 1 : 0;
                // Using >= keeps one place free for the terminator written after the loop.
                if (chars + comma + nameChars >= NAME_LIST_CHARS)
                    break;
                if (comma)
                    adapters[chars++] = L',';
                std::memcpy(adapters + chars, name, nameChars * sizeof(WCHAR));
                chars += nameChars;
                // Counted at two bytes per character whatever the size of WCHAR, to match the unit
                // of length.
                bytes += (comma + nameChars) * WIFI_BYTES_PER_CHAR;
                TraceLine("%s: adapter ok: %S...", OPERATION, name);
            }
            adapters[chars] = L'\0';
            // Nothing goes past the size given on entry: a result that does
            // not fit with its terminator fails rather than arriving cut.
            if (chars == 0) {
                // No wireless adapter is a success with length 0, and buffer is not written, not
                // even a terminator; callers must go by length.
                length = 0;
                result = true;
            } else if ((chars + 1) <= length / WIFI_BYTES_PER_CHAR) {
                // Names "AB1" and "CD1" join to 7 characters: a length of 16 on entry allows 8
                // with the terminator and comes back as 14, while 15 allows only 7 and fails with
                // length unchanged.
                std::memcpy(buffer, adapters, (chars + 1) * sizeof(WCHAR));
                length = bytes;
                result = true;
            }
        }
        CloseHandle(ndis);
    }
    LeaveCriticalSection(&m_cs);
    TraceLine("%s finished.", OPERATION);
    return result;
}
