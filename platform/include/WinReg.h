/*
 * Gives programs keys that hold typed values: a caller opens or creates a key below one of the
 * fixed roots, passes the returned handle to the value calls and closes it afterwards.
 */
#ifndef KELVANE_PLATFORM_WINREG_H
#define KELVANE_PLATFORM_WINREG_H

#include "WinBase.h"

// The registry: a folder tree in the device root, one file per value. Key
// and value names ignore letter case.

struct KplRegistryKey;
typedef KplRegistryKey *HKEY;
typedef DWORD REGSAM;

// The roots are plain numbers cast to pointers, so they can be compared but must not be
// dereferenced. Starting from an unsigned number keeps the upper half zero where pointers have 64
// bits.
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003u)

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
// KEY_READ contains the KEY_QUERY_VALUE bit and KEY_WRITE the KEY_SET_VALUE bit; 0x20006 therefore
// asks for writing without querying.
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

extern "C" {
KELVANE_PLATFORM_EXPORT LONG RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, HKEY *key);
KELVANE_PLATFORM_EXPORT LONG RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                                             DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES attributes,
                                             HKEY *key, DWORD *disposition);
KELVANE_PLATFORM_EXPORT LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD *reserved, DWORD *type,
                                              BYTE *data, DWORD *size);
// The size counts bytes, not characters: a DWORD takes 4, and u"ab" with its terminator takes 6.
KELVANE_PLATFORM_EXPORT LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type,
                                            const BYTE *data, DWORD size);
KELVANE_PLATFORM_EXPORT LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
KELVANE_PLATFORM_EXPORT LONG RegCloseKey(HKEY key);
}

#endif
