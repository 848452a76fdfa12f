#ifndef KELVANE_PLATFORM_WINBASE_H
#define KELVANE_PLATFORM_WINBASE_H

#include "WinDefs.h"

typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_MORE_DATA 234L
#define ERROR_TIMEOUT 1460L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define EVENT_ALL_ACCESS 0x001F0003u
#define EVENT_PULSE 1
#define EVENT_RESET 2
#define EVENT_SET 3

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

typedef void *LPSECURITY_ATTRIBUTES;

extern "C" {

// Milliseconds on the monotonic clock.
KELVANE_PLATFORM_EXPORT DWORD GetTickCount();
KELVANE_PLATFORM_EXPORT void Sleep(DWORD ms);

// A timer without a window runs on the calling thread's message loop;
// without a loop back end the call fails with 0.
KELVANE_PLATFORM_EXPORT UINT SetTimer(HWND hWnd, UINT id, UINT elapseMs, TIMERPROC proc);
KELVANE_PLATFORM_EXPORT BOOL KillTimer(HWND hWnd, UINT id);

KELVANE_PLATFORM_EXPORT DWORD GetLastError();
KELVANE_PLATFORM_EXPORT void SetLastError(DWORD error);

// Unnamed events are private to the process; named events are shared by all
// processes of the device and go away with their last handle.
KELVANE_PLATFORM_EXPORT HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                                            LPCWSTR name);
KELVANE_PLATFORM_EXPORT HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
KELVANE_PLATFORM_EXPORT BOOL EventModify(HANDLE event, DWORD function);
KELVANE_PLATFORM_EXPORT BOOL SetEvent(HANDLE event);
KELVANE_PLATFORM_EXPORT BOOL ResetEvent(HANDLE event);
KELVANE_PLATFORM_EXPORT BOOL PulseEvent(HANDLE event);
KELVANE_PLATFORM_EXPORT BOOL CloseHandle(HANDLE object);

// Waits on events and message queues. Only a wait for any one object is
// supported: waitAll fails with ERROR_NOT_SUPPORTED.
KELVANE_PLATFORM_EXPORT DWORD WaitForSingleObject(HANDLE object, DWORD ms);
KELVANE_PLATFORM_EXPORT DWORD WaitForMultipleObjects(DWORD count, const HANDLE *objects, BOOL waitAll, DWORD ms);

// Formats into a buffer of at least 1024 characters with the directives
// %d, %i, %u, %x, %s (wide) and %%; returns the length written.
KELVANE_PLATFORM_EXPORT int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);

// Debugger output, written to standard error.
KELVANE_PLATFORM_EXPORT void NKDbgPrintfW(LPCWSTR format, ...);
}

#endif
