#ifndef KELVANE_PLATFORM_TODAYITEM_H
#define KELVANE_PLATFORM_TODAYITEM_H

#include "TlHelp32.h"
#include "WinUser.h"

// The Today screen's contract for a custom item: the record it hands to the
// item, the item's two exports (found by name: ELF has no ordinals) and the
// questions it asks the item window.

#define WM_TODAYCUSTOM_CLEARCACHE (WM_USER + 242)
#define WM_TODAYCUSTOM_QUERYREFRESHCACHE (WM_USER + 243)

struct TODAYLISTITEM {
    WCHAR szName[32];
    int tlit;
    DWORD dwOrder;
    DWORD cyp;
    BOOL fEnabled;
    BOOL fOptions;
    DWORD grfFlags;
    WCHAR szDLLPath[MAX_PATH];
    HINSTANCE hinstDLL;
    HWND hwndCustom;
    BOOL fSizeOnDraw;
    BYTE *prgbCachedData;
    DWORD cbCachedData;
};

typedef HWND (*PFNCUSTOMINITIALIZEITEM)(TODAYLISTITEM *item, HWND parent);
typedef BOOL (*PFNCUSTOMOPTIONSDLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#define TODAY_INITIALIZE_EXPORT u"InitializeCustomItem"
#define TODAY_OPTIONS_EXPORT u"CustomItemOptionsDlgProc"

#endif
