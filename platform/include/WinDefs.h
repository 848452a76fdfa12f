#ifndef KELVANE_PLATFORM_WINDEFS_H
#define KELVANE_PLATFORM_WINDEFS_H

// Basic types of the phone OS, as the system's code names them.
// Wide strings are UTF-16 (char16_t), never Linux's 4-byte wchar_t.

#include <cstdint>

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef char16_t WCHAR;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef void *LPVOID;
typedef void *HANDLE;
typedef int32_t HRESULT;

// Window and module handles are 32-bit ids (printed with "%i").
typedef uint32_t HWND;
typedef uint32_t HINSTANCE;
// A bitmap is the layer's own record (WinGdi.h).
typedef struct KplBitmap *HBITMAP;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define INFINITE 0xFFFFFFFFu
#define S_OK ((HRESULT)0)

#define KELVANE_PLATFORM_EXPORT __attribute__((visibility("default")))

#endif
