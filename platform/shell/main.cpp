// The device shell: it plays the phone around the system. It creates the
// device screen with the desktop, its menu bar, the task bar, the input
// panel and the Today window, signals that the shell is ready, records the
// install directory, and sends power transitions, turns the screen and
// shows the input panel on request: keys F1 (power off), F2 (power on),
// F3 (turn) and F4 (input panel) in its windows, or its command line. Its
// Today window (at the top of the screen, or below the task bar on request)
// shows the item library it is given and opens its options, and it stands
// in for the G-sensor service (SensorService).
#include "SensorService.h"

#include <DeviceShell.h>
#include <Modules.h>
#include <Pm.h>
#include <ShellLib.h>
#include <TodayItem.h>
#include <WideText.h>
#include <WinGdi.h>
#include <WinReg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const UINT kTurnMessage = WM_USER + 0x5e1;
const UINT kQuitMessage = WM_USER + 0x5e2;
const UINT kOptionsMessage = WM_USER + 0x5e3;
const int kTaskBarHeight = 26;
const int kMenuBarHeight = 36;
const int kSipHeight = 80;
const int kSipButtonWidth = 48;
const UINT kRefreshTimer = 1;

// X key codes of F1 to F4 on the usual PC keyboard map.
const WPARAM kKeyPowerOff = 67;
const WPARAM kKeyPowerOn = 68;
const WPARAM kKeyTurn = 69;
const WPARAM kKeySip = 70;

struct Shell {
    HWND screen = 0;
    HWND desktop = 0;
    HWND today = 0;
    HWND menuBar = 0;
    HWND sipButton = 0;
    HWND sip = 0;
    HWND taskBarFrame = 0;
    HWND taskBar = 0;
    DWORD sipFlags = 0;
    bool todayBelowTaskBar = false;
    std::vector<TODAYLISTITEM> items;
    PFNCUSTOMOPTIONSDLGPROC optionsProc = nullptr;
} shell;

std::u16string wide(const std::string &text)
{
    return WideText::fromUtf8(text);
}

int sendPower(const std::string &state)
{
    if (state == "on")
        return PowerManager::broadcast(PBT_TRANSITION, POWER_STATE_ON, u"on");
    if (state == "off")
        return PowerManager::broadcast(PBT_TRANSITION, POWER_STATE_SUSPEND, u"suspend");
    if (state == "resume")
        return PowerManager::broadcast(PBT_RESUME, 0, u"");
    return -1;
}

void setSip(DWORD flags)
{
    shell.sipFlags = flags;
    DeviceShell::storeSipFlags(flags);
    ShowWindow(shell.sip, (flags & SIPF_ON) ? SW_SHOW : SW_HIDE);
}

void layoutToday()
{
    RECT area;
    GetClientRect(shell.today, &area);
    int y = 0;
    for (TODAYLISTITEM &item : shell.items) {
        SetWindowPos(item.hwndCustom, 0, 0, y, area.right, int(item.cyp), SWP_NOZORDER);
        y += int(item.cyp);
    }
}

void layout()
{
    RECT screen;
    GetClientRect(shell.screen, &screen);
    const int width = screen.right;
    const int height = screen.bottom;
    SetWindowPos(shell.desktop, 0, 0, 0, width, height, SWP_NOZORDER);
    // The phone's other Today layout starts below the task bar.
    const int todayTop = shell.todayBelowTaskBar ? kTaskBarHeight : 0;
    SetWindowPos(shell.today, 0, 0, todayTop, width, height - todayTop, SWP_NOZORDER);
    SetWindowPos(shell.menuBar, 0, 0, height - kMenuBarHeight, width, kMenuBarHeight, SWP_NOZORDER);
    SetWindowPos(shell.sipButton, 0, width - kSipButtonWidth, height - kMenuBarHeight, kSipButtonWidth, kMenuBarHeight,
                 SWP_NOZORDER);
    SetWindowPos(shell.sip, 0, 0, height - kMenuBarHeight - kSipHeight, width, kSipHeight, SWP_NOZORDER);
    SetWindowPos(shell.taskBarFrame, 0, 0, 0, width, kTaskBarHeight, SWP_NOZORDER);
    // The program may hold the task bar below the screen; only its width follows.
    SetWindowPos(shell.taskBar, 0, 0, 0, width, kTaskBarHeight, SWP_NOMOVE | SWP_NOZORDER);
    layoutToday();
}

void turn()
{
    RECT screen;
    GetClientRect(shell.screen, &screen);
    // The screen is no child of the device: it is resized through X directly.
    DeviceShell::resizeScreen(screen.bottom, screen.right);
}

void refreshItems(HWND, UINT, UINT, DWORD)
{
    bool changed = false;
    for (TODAYLISTITEM &item : shell.items)
        changed = SendMessageW(item.hwndCustom, WM_TODAYCUSTOM_QUERYREFRESHCACHE, 0, LPARAM(&item)) || changed;
    if (changed)
        layoutToday();
}

LRESULT dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (shell.optionsProc && shell.optionsProc(dialog, message, wParam, lParam))
        return TRUE;
    return DefWindowProcW(dialog, message, wParam, lParam);
}

// The item's options dialog: a window run by the item's dialog procedure.
void openOptions()
{
    if (!shell.optionsProc)
        return;
    WNDCLASSW dialogClass = {};
    dialogClass.lpfnWndProc = dialogProc;
    dialogClass.hbrBackground = CreateSolidBrush(RGB(0xff, 0xff, 0xff));
    dialogClass.lpszClassName = u"Dialog";
    RegisterClassW(&dialogClass);
    const HWND dialog = CreateWindowExW(0, u"Dialog", u"Options", WS_VISIBLE, 20, 40, 200, 200, 0, nullptr, 0, nullptr);
    if (dialog)
        SendMessageW(dialog, WM_INITDIALOG, 0, 0);
}

LRESULT shellProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == kKeyPowerOff)
            sendPower("off");
        else if (wParam == kKeyPowerOn)
            sendPower("on");
        else if (wParam == kKeyTurn)
            turn();
        else if (wParam == kKeySip)
            setSip(shell.sipFlags ^ SIPF_ON);
        return 0;
    case WM_SETFOCUS:
        // X gives the focus to the top-level screen; the foreground window
        // is the one that should have it.
        if (window == shell.screen)
            SetFocus(GetForegroundWindow() ? GetForegroundWindow() : shell.desktop);
        return 0;
    case WM_SIZE:
        if (window == shell.screen && shell.taskBar)
            layout();
        return 0;
    case KPL_SIP_SETFLAGS:
        setSip(DWORD(wParam));
        return 0;
    case kTurnMessage:
        turn();
        return 0;
    case kOptionsMessage:
        openOptions();
        return 0;
    case kQuitMessage:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND create(const char16_t *className, COLORREF color, DWORD style, HWND parent)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = shellProc;
    windowClass.hbrBackground = CreateSolidBrush(color);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, className, style | WS_VISIBLE, 0, 0, 1, 1, parent, nullptr, 0, nullptr);
}

void writeAppPath(const std::string &folder)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Kelvanix", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    const std::u16string path = wide(folder);
    RegSetValueExW(key, u"AppPath", 0, REG_SZ, reinterpret_cast<const BYTE *>(path.c_str()),
                   DWORD((path.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

void loadTodayItem(const std::string &library)
{
    const HMODULE module = LoadLibraryW(wide(library).c_str());
    auto initialize = reinterpret_cast<PFNCUSTOMINITIALIZEITEM>(GetProcAddressW(module, TODAY_INITIALIZE_EXPORT));
    if (!initialize) {
        std::fprintf(stderr, "kelvane-device: no Today item in %s\n", library.c_str());
        return;
    }
    TODAYLISTITEM item = {};
    item.fEnabled = TRUE;
    item.hinstDLL = module;
    const std::u16string path = wide(library).substr(0, MAX_PATH - 1);
    std::copy(path.begin(), path.end(), item.szDLLPath);
    item.hwndCustom = initialize(&item, shell.today);
    if (!item.hwndCustom)
        return;
    shell.items.push_back(item);
    shell.optionsProc = reinterpret_cast<PFNCUSTOMOPTIONSDLGPROC>(GetProcAddressW(module, TODAY_OPTIONS_EXPORT));
    layoutToday();
}

std::string programFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string program(path, size_t(length > 0 ? length : 0));
    return program.substr(0, program.rfind('/'));
}

int run(int width, int height, const std::string &appPath, const std::string &todayItem, bool todayBelowTaskBar)
{
    shell.todayBelowTaskBar = todayBelowTaskBar;
    shell.screen = DeviceShell::createScreen(width, height, shellProc);
    if (!shell.screen) {
        std::fprintf(stderr, "kelvane-device: no X display\n");
        return 1;
    }
    shell.desktop = create(u"DesktopExplorerWindow", RGB(0x20, 0x40, 0x80), 0, 0);
    SetForegroundWindow(shell.desktop);
    shell.today = create(u"DesktopExplorerTodayWindow", RGB(0xf4, 0xf4, 0xf4), WS_CHILD | WS_VSCROLL, shell.desktop);
    shell.menuBar = create(u"menu_worker", RGB(0x50, 0x50, 0x58), 0, 0);
    DeviceShell::setMenuBar(shell.desktop, shell.menuBar);
    shell.sipButton = create(u"MS_SIPBUTTON", RGB(0x80, 0x80, 0x90), 0, 0);
    shell.sip = create(u"SipWndClass", RGB(0xc8, 0xc8, 0xd0), 0, 0);
    // The task bar is the first child of the topmost window, where the
    // program's start-up looks for it.
    shell.taskBarFrame = create(u"HHTaskBarFrame", RGB(0, 0, 0), 0, 0);
    shell.taskBar = create(u"HHTaskBar", RGB(0x10, 0x10, 0x18), WS_CHILD, shell.taskBarFrame);
    layout();
    setSip(0);

    writeAppPath(appPath.empty() ? programFolder() : appPath);
    // The program the Today item starts opens the event at once and waits
    // for it: it is there from the start, and set once the services run.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, u"system/events/notify/APIReady");
    if (!todayItem.empty())
        loadTodayItem(todayItem);
    SetTimer(0, kRefreshTimer, 2000, refreshItems);

    SensorService::start();
    SetEvent(ready);
    std::printf("screen %u\n", shell.screen);
    std::fflush(stdout);

    MSG message;
    while (GetMessageW(&message, 0, 0, 0))
        DispatchMessageW(&message);
    // The loop also ends, with 1, when the X server went away.
    if (message.wParam)
        std::fprintf(stderr, "kelvane-device: lost the X display\n");
    for (TODAYLISTITEM &item : shell.items)
        DestroyWindow(item.hwndCustom);
    CloseHandle(ready);
    SensorService::stop();
    return int(message.wParam);
}

int usage()
{
    std::fprintf(stderr,
                 "usage: kelvane-device [--size WIDTHxHEIGHT] [--app-path FOLDER] [--today-item LIBRARY]\n"
                 "                      [--today-below-task-bar]\n"
                 "       kelvane-device power on|off|resume\n"
                 "       kelvane-device sip show|hide\n"
                 "       kelvane-device orientation VALUE\n"
                 "       kelvane-device turn | options | quit\n");
    return 2;
}

int writeOrientation(const char *value)
{
    char *end = nullptr;
    const DWORD orientation = DWORD(std::strtoul(value, &end, 10));
    if (!end || *end)
        return usage();
    return SensorService::writeOrientation(orientation) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "power" && argc == 3) {
        const int reached = sendPower(argv[2]);
        if (reached < 0)
            return usage();
        std::printf("%d\n", reached);
        return 0;
    }
    if (command == "sip" && argc == 3) {
        SIPINFO sip = {};
        sip.cbSize = sizeof sip;
        SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0);
        sip.fdwFlags = std::strcmp(argv[2], "show") == 0 ? SIPF_ON : 0;
        return SHSipInfo(SPI_SETSIPINFO, 0, &sip, 0) ? 0 : 1;
    }
    if (command == "orientation" && argc == 3)
        return writeOrientation(argv[2]);
    if ((command == "turn" || command == "quit" || command == "options") && argc == 2) {
        const UINT message = command == "turn" ? kTurnMessage : command == "quit" ? kQuitMessage : kOptionsMessage;
        return PostMessageW(GetDesktopWindow(), message, 0, 0) ? 0 : 1;
    }

    int width = 480;
    int height = 640;
    std::string appPath;
    std::string todayItem;
    bool todayBelowTaskBar = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
                return usage();
        } else if (option == "--app-path" && i + 1 < argc) {
            appPath = argv[++i];
        } else if (option == "--today-item" && i + 1 < argc) {
            todayItem = argv[++i];
        } else if (option == "--today-below-task-bar") {
            todayBelowTaskBar = true;
        } else {
            return usage();
        }
    }
    return run(width, height, appPath, todayItem, todayBelowTaskBar);
}
