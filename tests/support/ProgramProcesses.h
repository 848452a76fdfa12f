/*
 * Walks a snapshot of the process list and reports whether an entry's executable name equals
 * KVLX.exe, case included; a failed snapshot counts as not running.
 */
#ifndef KELVANE_PROGRAMPROCESSES_H
#define KELVANE_PROGRAMPROCESSES_H

#include <TlHelp32.h>

#include <QString>

// Whether a process named KVLX.exe runs on the test's device.
inline bool programRuns()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPNOHEAPS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    PROCESSENTRY32 entry;
    // Process32First fails unless the structure's size is filled in first.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        found = found || QString::fromUtf16(entry.szExeFile) == QLatin1String("KVLX.exe");
    CloseToolhelp32Snapshot(snapshot);
    return found;
}

#endif
