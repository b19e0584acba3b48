// SPDX-License-Identifier: MIT
// Basic device types and the process services every part of the program uses:
// integer and handle types, text conversion, threads, ticks, critical sections,
// the process heap and the per-thread last error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/thread_safety.h"

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef uint64_t ULONGLONG;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef DWORD COLORREF;
typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260

#define LOWORD(l) ((WORD)(((UINT_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((UINT_PTR)(l)) >> 16) & 0xffff))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | (((WORD)((BYTE)(b))) << 8)))
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | (((DWORD)((WORD)(b))) << 16)))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))

// Handles are opaque pointers to objects of the layer.
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef void* HANDLE;
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
// Windows and menus belong to the window system (platform/window/windows.h);
// code without one may still hold and pass on their handles.
struct HWND__;
typedef HWND__* HWND;
struct HMENU__;
typedef HMENU__* HMENU;

// The answers of a box that asks, wherever it is asked.
#define IDYES 6
#define IDNO 7
// What waiting for an answer gives when none came in time.
#define MB_TIMEDOUT 32000

// ---- Last error (per thread) ----
DWORD GetLastError();
void SetLastError(DWORD error);

#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_MORE_DATA 234L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_GEN_FAILURE 31L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_INVALID_DATA 13L
#define ERROR_WRITE_FAULT 29L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_NO_DATA 232L
#define ERROR_BADDB 1009L
#define ERROR_REGISTRY_RECOVERED 1014L
#define ERROR_REGISTRY_IO_FAILED 1016L
#define ERROR_NOT_FOUND 1168L

// ---- Text conversion ----
// The narrow code page is UTF-8 on every device. A conversion that meets
// invalid input or runs out of room fails (returns 0) and writes nothing
// that could be mistaken for a result.
#define CP_ACP 0
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080

// cchWideChar / cbMultiByte of -1: the source is NUL-terminated and the
// terminator is converted too. A destination size of 0 asks for the size.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte, LPWSTR dst,
                        int cchWideChar);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar, LPSTR dst,
                        int cbMultiByte, LPCSTR defaultChar, BOOL* usedDefaultChar);

// ---- Threads ----
typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Starts a detached thread with a stack of stackSize bytes (rounded up to
// whole pages), or the system's default stack when stackSize is 0. Returns a
// non-null token on success, null on failure; the token needs no closing
// (CloseHandle on it is harmless).
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, size_t stackSize,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, LPDWORD threadId);

// Milliseconds since an arbitrary start, wrapping after 2^32 ms.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

// ---- Time of day ----
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;
// The current local date and time.
void GetLocalTime(LPSYSTEMTIME time);

// ---- Critical sections ----
// The lock lives inside the structure itself, so initialising one cannot fail.
// Clang checks that each one entered is left (platform/base/thread_safety.h).
struct CAPABILITY("critical section") CRITICAL_SECTION {
    alignas(16) unsigned char storage[64];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs) ACQUIRE(*cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs) RELEASE(*cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);

// ---- Process heap ----
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
#define HEAP_ZERO_MEMORY 0x00000008

// ---- Handles ----
// Releases a handle the layer gave out: a driver handle is closed; a thread
// token holds nothing, so closing it succeeds and changes nothing. Null,
// INVALID_HANDLE_VALUE and a driver handle already closed fail with
// ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE handle);

// ---- Files ----
// Attributes shared by the file system and the drivers.
#define FILE_ATTRIBUTE_NORMAL 0x00000080
