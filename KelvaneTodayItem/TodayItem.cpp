/*
 * Registers the window class while the library loads and, when the Today screen asks for the item,
 * creates its child window and launches the program found through the registry. The launch waits
 * up to two minutes for an earlier process of the same name to end. Handles and heights go into
 * TodayItemState, where ItemWindowProc picks them up once the window receives messages. The
 * program gets the handle of the item's window as an argument, so the window is created before the
 * launch.
 */
#include "TodayItemState.h"

#include <ShellLib.h>
#include <TlHelp32.h>
#include <WinBase.h>
#include <WinReg.h>
#include <WinUser.h>

#include <cstring>

#define TODAY_ITEM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const WCHAR kWindowClass[] = u"Kelvane";
const WCHAR kProgramName[] = u"KVLX.exe";
const DWORD kWaitForOldProgramMs = 120000;
const DWORD kPollMs = 500;

// An exact, case-sensitive match: "KVLX.exe.bak" against "KVLX.exe" stops at '.' against 0 and is
// false, and so is "kvlx.exe".
bool sameName(const WCHAR *a, const WCHAR *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// True while a process of the program's file name still runs.
bool programRunning()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPNOHEAPS, 0);
    // Without a snapshot nothing can be found, and the wait before the launch ends.
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    PROCESSENTRY32 entry;
    std::memset(&entry, 0, sizeof entry);
    // Process32First checks this size and fails if it is not set.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (sameName(entry.szExeFile, kProgramName))
            found = true;
    }
    CloseToolhelp32Snapshot(snapshot);
    return found;
}

// Climbs from the Today window to its outermost ancestor. Only if that is the desktop window, and
// the two tops differ, does the item count as not at the top, and RelayoutItem then moves it clear
// of the task bar.
void computeTopOffset(HWND parent)
{
    HWND desktop = FindWindowW(u"DesktopExplorerWindow", nullptr);
    TodayItemState::taskBar = FindWindowW(u"HHTaskBar", nullptr);
    RECT desktopRect = {};
    RECT todayRect = {};
    GetWindowRect(desktop, &desktopRect);
    GetWindowRect(parent, &todayRect);
    HWND topLevel = parent;
    while (HWND up = GetParent(topLevel))
        topLevel = up;
    if (topLevel == desktop && desktopRect.top != todayRect.top)
        TodayItemState::notAtTop = true;
}

// Ties the class name that CreateWindowExW uses below to ItemWindowProc. A system colour serves as
// a brush only with 1 added to it, since a brush of 0 means none.
void registerWindowClass()
{
    WNDCLASSW windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ItemWindowProc;
    windowClass.hInstance = TodayItemState::instance;
    windowClass.hbrBackground = HBRUSH(uintptr_t(COLOR_WINDOW + 1));
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
}

// Stands for the library's entry routine: attach and detach.
__attribute__((constructor)) void attach()
{
    TodayItemState::instance = GetModuleHandleW(u"KelvaneTodayItem.dll");
    DisableThreadLibraryCalls(TodayItemState::instance);
    registerWindowClass();
}

__attribute__((destructor)) void detach()
{
    UnregisterClassW(kWindowClass, TodayItemState::instance);
}

} // namespace

TODAY_ITEM_EXPORT HWND InitializeCustomItem(TODAYLISTITEM *item, HWND parent)
{
    // Forgets the program of an earlier call, so that the next one to announce itself is accepted.
    TodayItemState::programWindow = 0;
    TodayItemState::todayWindow = parent;
    if (!item || !item->fEnabled)
        return 0;

    computeTopOffset(parent);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // The longer side, so the item still fills the screen after a turn: 320 for both 240x320 and
    // 320x240.
    TodayItemState::defaultHeight = width > height ? width : height;
    // Reads todayWindow and taskBar, so it has to come after computeTopOffset.
    TodayItemState::lastHeight = ComputeAvailableHeight();

    TodayItemState::itemWindow =
        CreateWindowExW(0, kWindowClass, nullptr, WS_VISIBLE | WS_CHILD, 0, 0, width, TodayItemState::defaultHeight,
                        parent, nullptr, TodayItemState::instance, nullptr);
    // Tells the Today screen how much height to reserve; the window procedure later checks cyp
    // against the same value.
    item->cyp = DWORD(TodayItemState::defaultHeight);

    WCHAR path[260];
    std::memset(path, 0, sizeof path);
    wsprintfW(path, u"Software\\Kelvanix");
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, 0, &key) == ERROR_SUCCESS) {
        // In bytes: 520 for 260 characters of two bytes.
        DWORD size = sizeof path;
        const LONG error = RegQueryValueExW(key, u"AppPath", nullptr, nullptr, reinterpret_cast<BYTE *>(path), &size);
        if (error != ERROR_SUCCESS) {
            WCHAR text[32];
            wsprintfW(text, u"Oops %i", int(error));
            MessageBoxW(0, text, nullptr, MB_OK);
        }
        RegCloseKey(key);
    }
    // A value that fills the buffer may come without a terminator, and the formatting below reads
    // up to one.
    path[259] = 0;

    // The longest path takes 259 characters, the 9 of the program's name and a terminator: 269 of
    // the 300.
    WCHAR file[300];
    // An int takes at most 11 characters, so the text needs 7 + 11 + 1 + 11 and a terminator, 31
    // in all.
    WCHAR arguments[64];
    wsprintfW(file, u"%s%s", path, u"\\KVLX.exe");
    wsprintfW(arguments, u"-today %i %i", int(TodayItemState::itemWindow), int(TodayItemState::instance));

    const DWORD start = GetTickCount();
    bool running;
    // Checks, then sleeps, so at least one pause of 500 ms comes before the launch. When the time
    // is up it returns 0 and starts nothing. Subtracting unsigned tick counts gives the elapsed
    // time even across a wrap of the counter.
    do {
        running = programRunning();
        if (running && GetTickCount() - start > kWaitForOldProgramMs)
            return 0;
        Sleep(kPollMs);
    } while (running);

    SHELLEXECUTEINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.hwnd = parent;
    info.lpVerb = u"open";
    info.lpFile = file;
    info.lpParameters = arguments;
    ShellExecuteEx(&info);
    return TodayItemState::itemWindow;
}

// TRUE marks a message as handled. Commands other than IDOK are swallowed and leave the dialog
// open.
TODAY_ITEM_EXPORT BOOL CustomItemOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SHINITDLGINFO setup;
        std::memset(&setup, 0, sizeof setup);
        setup.dwMask = SHIDIM_FLAGS;
        setup.hDlg = dialog;
        setup.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
        SHInitDialog(&setup);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        if (LOWORD(wParam) == IDOK)
            EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}
