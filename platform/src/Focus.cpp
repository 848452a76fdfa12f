/*
 * Answers focus, foreground, key-state and screen-size queries from the X server and the device
 * root. Keyboard focus is the server's own state, while the foreground window is a number in a
 * shared file that SetForegroundWindow writes and GetForegroundWindow checks on reading. Making a
 * window the foreground raises it, records it and then announces it in the registry, but leaves
 * the keyboard focus as it is.
 */
#include "DeviceRoot.h"
#include "WinReg.h"
#include "WinUser.h"
#include "XConnection.h"

#include <cstdlib>
#include <memory>

using XConnection::Reply;

namespace {

const int kDefaultWidth = 480;
const int kDefaultHeight = 640;

std::string foregroundFile()
{
    return DeviceRoot::file("foreground");
}

// The shell's active-application notification follows the foreground.
void announceActiveApplication(HWND window)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"System\\State\\Shell", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr)
        != ERROR_SUCCESS)
        return;
    WCHAR title[256] = {};
    GetWindowTextW(window, title, 256);
    std::u16string value = title;
    // The value is the title, an escape character and the window id in decimal: "Notes" and window
    // 4194305 give 5 + 1 + 7 = 13 characters.
    value += u'\x1b';
    for (char c : std::to_string(window))
        value += char16_t(c);
    // The size is in bytes and counts the terminator, so those 13 characters are stored as (13 +
    // 1) * 2 = 28 bytes.
    RegSetValueExW(key, u"Active Application", 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

void raise(HWND window)
{
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(XConnection::connection(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(XConnection::connection());
}

} // namespace

extern "C" HWND GetFocus()
{
    xcb_connection_t *x = XConnection::connection();
    if (!x)
        return 0;
    Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr),
                                             &std::free);
    // The server may report no focus or "follow the pointer" instead of a window; both become 0,
    // as does an id that IsWindow rejects.
    if (!reply || reply->focus == XCB_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT
        || !IsWindow(reply->focus))
        return 0;
    return reply->focus;
}

extern "C" HWND SetFocus(HWND window)
{
    // Read before the change, because afterwards the server would report the new window.
    const HWND old = GetFocus();
    if (!IsWindow(window))
        return 0;
    // If the window stops being viewable, the server moves the focus to its closest viewable
    // parent.
    xcb_set_input_focus(XConnection::connection(), XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(XConnection::connection());
    return old;
}

extern "C" HWND SetActiveWindow(HWND window)
{
    return SetFocus(window);
}

extern "C" BOOL BringWindowToTop(HWND window)
{
    if (!IsWindow(window))
        return FALSE;
    raise(window);
    return TRUE;
}

extern "C" HWND GetForegroundWindow()
{
    std::string text;
    if (!DeviceRoot::readFile(foregroundFile(), text))
        return 0;
    const HWND window = HWND(std::strtoul(text.c_str(), nullptr, 10));
    // The file can outlive the window it names, so the id is checked on each read.
    return IsWindow(window) ? window : 0;
}

extern "C" BOOL SetForegroundWindow(HWND window)
{
    if (!IsWindow(window) || window == GetDesktopWindow())
        return FALSE;
    raise(window);
    // Recorded before the announcement, so that a reader who reacts to the registry value finds
    // the new window in the file.
    DeviceRoot::writeFileAtomically(foregroundFile(), std::to_string(window));
    announceActiveApplication(window);
    return TRUE;
}

extern "C" short GetKeyState(int key)
{
    xcb_connection_t *x = XConnection::connection();
    if (!x)
        return 0;
    Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(x, xcb_query_pointer(x, XConnection::screen()->root), nullptr), &std::free);
    if (!reply)
        return 0;
    uint16_t mask = 0;
    if (key == VK_SHIFT)
        mask = XCB_MOD_MASK_SHIFT;
    else if (key == VK_CONTROL)
        mask = XCB_MOD_MASK_CONTROL;
    // Only the modifier bits of the pointer reply are looked at. Any key but shift and control
    // leaves the mask 0 and so reads as up. A pressed key gives the high bit, a negative short.
    return (reply->mask & mask) ? short(0x8000) : 0;
}

extern "C" int GetSystemMetrics(int index)
{
    // These sizes stand when there is no device screen or its geometry can't be read.
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    if (const HWND screen = XConnection::deviceScreen()) {
        xcb_connection_t *x = XConnection::connection();
        Reply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(x, xcb_get_geometry(x, screen), nullptr),
                                              &std::free);
        if (reply) {
            width = reply->width;
            height = reply->height;
        }
    }
    switch (index) {
    case SM_CXSCREEN:
        return width;
    case SM_CYSCREEN:
        return height;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 4;
    default:
        return 0;
    }
}
