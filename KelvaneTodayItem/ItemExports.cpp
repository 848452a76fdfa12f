/*
 * Creates the item's window on the Today screen and starts the separate program whose window will
 * live inside it. InitializeCustomItem stores the parent, registers the window class once,
 * measures the screen, creates the child window and then launches the program with the window's
 * handle on its command line. From there on ItemWindowProc takes over and learns the program's
 * window from a message. The two sides share TodayItemState, so the handles and heights are filled
 * in before the window exists and messages can arrive.
 */
#include "TodayItemState.h"

#include <Modules.h>
#include <ShellLib.h>
#include <TlHelp32.h>
#include <TodayItem.h>
#include <WinBase.h>
#include <WinReg.h>
#include <WinUser.h>

#include <algorithm>
#include <cstring>
#include <string>

#define TODAY_ITEM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const WCHAR kWindowClass[] = u"Kelvane";
const WCHAR kProgramName[] = u"KVLX.exe";
const DWORD kWaitForOldProgramMs = 120000;
const DWORD kPollMs = 500;

// The digits and the minus sign are ASCII, so widening each char gives the same UTF-16 text: -5
// becomes u"-5".
std::u16string decimal(int value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Case counts. The loop stops at the first difference or at the end of a, and the last comparison
// then tells whether both ended together: "KVLX" against "KVLX.exe" stops at 0 against '.', which
// is false.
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
    // A snapshot that cannot be taken counts as "not running", so the launch goes ahead instead of
    // waiting.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPNOHEAPS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    PROCESSENTRY32 entry;
    std::memset(&entry, 0, sizeof entry);
    // Process32First fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (sameName(entry.szExeFile, kProgramName))
            found = true;
    }
    CloseToolhelp32Snapshot(snapshot);
    return found;
}

const WCHAR kProgramFile[] = u"\\KVLX.exe";

// The install directory from "AppPath". A value that cannot be read, or that
// leaves no room for the program's name in a path, is reported and starts
// nothing.
bool readInstallDirectory(std::u16string &directory)
{
    HKEY key = 0;
    // A missing key returns false without a message; only trouble with the value itself reaches
    // the message box.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Kelvanix", 0, 0, &key) != ERROR_SUCCESS)
        return false;
    WCHAR path[MAX_PATH];
    std::memset(path, 0, sizeof path);
    // The registry counts in bytes, not characters.
    DWORD size = sizeof path;
    LONG error = RegQueryValueExW(key, u"AppPath", nullptr, nullptr, reinterpret_cast<BYTE *>(path), &size);
    RegCloseKey(key);
    // Without the terminator the name is 9 characters long. With a MAX_PATH of 260, a directory of
    // 250 characters passes and one of 251 is refused, which keeps a place for the final zero.
    const size_t programLength = sizeof kProgramFile / sizeof(WCHAR) - 1;
    if (error == ERROR_SUCCESS) {
        // The value need not carry its terminator: look no further than the buffer.
        directory.assign(path, std::find(path, path + MAX_PATH, WCHAR(0)));
        if (directory.size() + programLength >= MAX_PATH)
            error = ERROR_MORE_DATA;
    }
    if (error != ERROR_SUCCESS) {
        MessageBoxW(0, (u"Oops " + decimal(int(error))).c_str(), nullptr, MB_OK);
        return false;
    }
    return true;
}

// Finds the task bar, which ComputeAvailableHeight measures later, and compares the tops of the
// desktop and the Today window. The flag is set only when the outermost ancestor of the Today
// window is the desktop itself: a desktop top of 0 and a Today top of 26 set it.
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

// The library's entry routine runs before the loader has given the module its
// handle, so the class is registered with the handle that the Today screen
// hands over in the item record.
void attach(HINSTANCE instance)
{
    // Later calls keep the first handle, so the class is registered once and detach unregisters it
    // with the same handle.
    if (TodayItemState::instance)
        return;
    TodayItemState::instance = instance;
    DisableThreadLibraryCalls(instance);
    registerWindowClass();
}

__attribute__((destructor)) void detach()
{
    if (TodayItemState::instance)
        UnregisterClassW(kWindowClass, TodayItemState::instance);
}

} // namespace

TODAY_ITEM_EXPORT HWND InitializeCustomItem(TODAYLISTITEM *item, HWND parent)
{
    // Until the new program announces its window, RelayoutItem has nothing to size.
    TodayItemState::programWindow = 0;
    TodayItemState::todayWindow = parent;
    if (!item || !item->fEnabled)
        return 0;
    attach(item->hinstDLL);

    computeTopOffset(parent);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // The longer side covers both orientations: a 240x320 screen gives 320, before and after it is
    // turned.
    TodayItemState::defaultHeight = width > height ? width : height;
    // Needs todayWindow and taskBar from the steps above. RelayoutItem compares against this
    // height to see a change.
    TodayItemState::lastHeight = ComputeAvailableHeight();

    TodayItemState::itemWindow =
        CreateWindowExW(0, kWindowClass, nullptr, WS_VISIBLE | WS_CHILD, 0, 0, width, TodayItemState::defaultHeight,
                        parent, nullptr, TodayItemState::instance, nullptr);
    item->cyp = DWORD(TodayItemState::defaultHeight);

    std::u16string installDirectory;
    if (!readInstallDirectory(installDirectory))
        return TodayItemState::itemWindow;
    const std::u16string file = installDirectory + kProgramFile;
    // The handles travel as decimal text: 1234 and 5678 give "-today 1234 5678".
    const std::u16string arguments = u"-today " + decimal(int(TodayItemState::itemWindow)) + u" "
        + decimal(int(TodayItemState::instance));

    const DWORD start = GetTickCount();
    bool running;
    // Blocks the caller until the earlier process has ended. The pause follows the check, so even
    // a free start waits 500 ms; after two minutes it gives up and launches nothing. The unsigned
    // difference of tick counts stays right when the counter wraps.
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
    info.lpFile = file.c_str();
    info.lpParameters = arguments.c_str();
    ShellExecuteEx(&info);
    return TodayItemState::itemWindow;
}

// Opens full screen with a Done button. Any WM_COMMAND is reported as handled, but only IDOK
// closes the dialog.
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
