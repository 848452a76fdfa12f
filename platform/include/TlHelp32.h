/*
 * Lets a program walk the running processes: it takes a snapshot, asks for the first entry,
 * repeats the next call with the same record until that returns FALSE, and then closes the
 * snapshot.
 */
#ifndef KELVANE_PLATFORM_TLHELP32_H
#define KELVANE_PLATFORM_TLHELP32_H

#include "WinBase.h"

// Process snapshots: the kernel's process table, zombies left out, and only
// the processes of the caller's device root.

#define TH32CS_SNAPPROCESS 0x00000002u
#define TH32CS_SNAPNOHEAPS 0x40000000u
#define MAX_PATH 260

struct PROCESSENTRY32W {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    DWORD th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    // The name sits inside the record, 520 bytes of it, so with its terminator it must fit 260
    // UTF-16 units.
    WCHAR szExeFile[MAX_PATH];
    DWORD th32MemoryBase;
    DWORD th32AccessKey;
};
typedef PROCESSENTRY32W PROCESSENTRY32;

extern "C" {
KELVANE_PLATFORM_EXPORT HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
KELVANE_PLATFORM_EXPORT BOOL Process32First(HANDLE snapshot, PROCESSENTRY32W *entry);
KELVANE_PLATFORM_EXPORT BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32W *entry);
KELVANE_PLATFORM_EXPORT BOOL CloseToolhelp32Snapshot(HANDLE snapshot);
}

#endif
