// A Today item for the device shell's tests: one window of 100 pixels and
// an options dialog that takes the screen and ends with its Done button. It
// notes in "Software\FakeItem" whether the shell's ready event was there for
// the program an item starts ("ReadyEvent" 1) when the shell loaded it.
#include <ShellLib.h>
#include <TodayItem.h>
#include <WinBase.h>
#include <WinReg.h>

namespace {

const int kItemHeight = 100;

LRESULT itemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

void noteReadyEvent()
{
    HANDLE ready = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"system/events/notify/APIReady");
    const DWORD found = ready ? 1 : 0;
    if (ready)
        CloseHandle(ready);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\FakeItem", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, u"ReadyEvent", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&found), sizeof found);
    RegCloseKey(key);
}

} // namespace

extern "C" __attribute__((visibility("default"))) HWND InitializeCustomItem(TODAYLISTITEM *item, HWND parent)
{
    WNDCLASSW itemClass = {};
    itemClass.lpfnWndProc = itemProc;
    itemClass.lpszClassName = u"FakeItem";
    RegisterClassW(&itemClass);
    noteReadyEvent();
    item->cyp = kItemHeight;
    return CreateWindowExW(0, u"FakeItem", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                           kItemHeight, parent, nullptr, 0, nullptr);
}

extern "C" __attribute__((visibility("default"))) BOOL CustomItemOptionsDlgProc(HWND dialog, UINT message,
                                                                                WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SHINITDLGINFO info = {SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
        SHInitDialog(&info);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        if (LOWORD(wParam) == IDOK)
            EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}
