/*
 * Answers Win32 window calls with X requests on windows below the device screen. Calls on an
 * existing window first check with isDeviceWindow that the handle is in that tree, then read or
 * change the X window itself (position, mapping, stacking) or the properties that hold its class,
 * title, style and disabled state. The window procedure, owning thread and user data are kept in
 * LocalWindows instead. xcb buffers requests, so a call that changes something either waits for
 * the server's check or flushes before it returns.
 */
#include "KernelObjects.h"
#include "LocalWindows.h"
#include "WideText.h"
#include "WinBase.h"
#include "WinGdi.h"
#include "XConnection.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>

// Windows are X windows under the device screen. Class and style live in
// window properties, so that other processes can find and read them.

using XConnection::Atom;
using XConnection::Reply;

namespace {

// XConnection::decode can only translate what is selected here: structure notices become WM_SIZE
// and WM_DESTROY, exposure becomes WM_PAINT, and the rest become focus, key and button messages.
// An event type missing from this mask does not reach the window's procedure through X.
const uint32_t kEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
    | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE
    | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;

// Brush handles are plain numbers with no object behind them. A stock object is this base plus its
// index; a solid brush is bit 24 plus 24 bits of color. backgroundPixel tells them apart by that
// bit alone, so the base and the indexes must leave it clear.
const uintptr_t kStockObjectBase = 0x200;
const uintptr_t kSolidBrushFlag = 0x1000000;

xcb_connection_t *x()
{
    return XConnection::connection();
}

// Maps null to an empty string, because building a std::u16string from a null pointer is
// undefined.
std::u16string text(LPCWSTR value)
{
    return value ? std::u16string(value) : std::u16string();
}

// True for a window below the device screen (or the screen itself).
bool isDeviceWindow(HWND window)
{
    const HWND screen = XConnection::deviceScreen();
    if (!screen || !window)
        return false;
    // Climbs one level per round trip to the server. The parent of the X root window is 0, so a
    // window outside the device screen ends the loop with at == 0 and gives false; an id that
    // names no window fails in queryTree.
    HWND at = window;
    std::vector<HWND> children;
    while (at && at != screen) {
        HWND parent = 0;
        if (!XConnection::queryTree(at, parent, children))
            return false;
        at = parent;
    }
    return at == screen;
}

// The background pixel of a brush, false for none.
bool backgroundPixel(HBRUSH brush, uint32_t &pixel)
{
    const auto value = uintptr_t(brush);
    // Example: the color 0x0000FF, pure red, arrives as the handle 0x10000FF and leaves as the
    // pixel 0xFF0000.
    if (value & kSolidBrushFlag) {
        pixel = uint32_t(value & 0xffffff);
        // COLORREF is 0x00BBGGRR; a TrueColor pixel is 0x00RRGGBB.
        pixel = ((pixel & 0xff) << 16) | (pixel & 0xff00) | ((pixel >> 16) & 0xff);
        return true;
    }
    if (value == kStockObjectBase + NULL_BRUSH)
        return false;
    if (value == kStockObjectBase + BLACK_BRUSH) {
        pixel = 0;
        return true;
    }
    // Whatever is left, a zero handle included, counts as white; only NULL_BRUSH leaves the window
    // without a background pixel.
    pixel = 0xffffff;
    return true;
}

// The position is relative to the parent window, not to the screen. On failure the outputs stay
// untouched, so callers preset them.
bool geometry(HWND window, int &x0, int &y0, int &width, int &height)
{
    if (!x() || !window)
        return false;
    Reply<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(x(), xcb_get_geometry(x(), window), nullptr),
                                          &std::free);
    if (!reply)
        return false;
    x0 = reply->x;
    y0 = reply->y;
    width = reply->width;
    height = reply->height;
    return true;
}

// X knows three states: unmapped, unviewable (mapped, but below an unmapped ancestor) and
// viewable. Callers that want the window's own flag compare with unmapped, while IsWindowVisible
// asks for viewable. A window that is gone counts as unmapped.
uint8_t mapState(HWND window)
{
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(x(), xcb_get_window_attributes(x(), window), nullptr), &std::free);
    return reply ? reply->map_state : uint8_t(XCB_MAP_STATE_UNMAPPED);
}

// Only queues the request; the caller has to flush.
void setMapped(HWND window, bool mapped)
{
    if (mapped)
        xcb_map_window(x(), window);
    else
        xcb_unmap_window(x(), window);
}

// Takes the cookie of a "_checked" request and waits for the server's verdict, so true means the
// request was carried out, not just queued. Whatever the X error was, the last error becomes
// ERROR_INVALID_WINDOW_HANDLE.
bool request(xcb_void_cookie_t cookie)
{
    if (xcb_generic_error_t *error = xcb_request_check(x(), cookie)) {
        std::free(error);
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

} // namespace

// The result is 1 for every registered class. It tells success but does not identify the class;
// CreateWindowExW looks classes up by name.
extern "C" ATOM RegisterClassW(const WNDCLASSW *windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!LocalWindows::registerClass(windowClass->lpszClassName, *windowClass)) {
        setLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    return 1;
}

extern "C" BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    return className && LocalWindows::unregisterClass(className) ? TRUE : FALSE;
}

// The order of steps matters. The X window must exist before its properties can be written, and
// properties and local record must be in place before WM_CREATE, since the procedure may already
// ask for its style, title or user data. Mapping comes last, so a window that its procedure
// refuses is not shown by this call.
extern "C" HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x0, int y0,
                                int width, int height, HWND parent, HMENU, HINSTANCE, LPVOID parameter)
{
    WNDCLASSW windowClass;
    if (!className || !LocalWindows::findClass(className, windowClass)) {
        setLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return 0;
    }
    const HWND screen = XConnection::deviceScreen();
    if (!screen) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const HWND xParent = parent ? parent : screen;
    if (!XConnection::exists(xParent)) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const HWND window = xcb_generate_id(x());
    uint32_t mask = XCB_CW_EVENT_MASK;
    uint32_t values[2];
    int count = 0;
    uint32_t pixel = 0;
    // X reads the values in ascending order of their mask bits. The background pixel has a lower
    // bit than the event mask, so it has to go into the array first, and the count moves along
    // when there is no background.
    if (backgroundPixel(windowClass.hbrBackground, pixel)) {
        mask |= XCB_CW_BACK_PIXEL;
        values[count++] = pixel;
    }
    values[count++] = kEventMask;
    // X rejects a window with a width or height of 0, so both are raised to at least 1.
    const xcb_void_cookie_t created = xcb_create_window_checked(
        x(), XCB_COPY_FROM_PARENT, window, xParent, int16_t(x0), int16_t(y0), uint16_t(std::max(width, 1)),
        uint16_t(std::max(height, 1)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, mask, values);
    if (!request(created))
        return 0;
    // This must be the raised size, the one the server will report: a window asked for with width
    // 0 is 1 wide there, and a noted 0 would make its first move look like a resize.
    XConnection::noteSize(window, std::max(width, 1), std::max(height, 1));
    XConnection::writeText(window, Atom::Class, WideText::toUtf8(className));
    // WS_VISIBLE is left out because GetWindowLongW derives it from the map state, which
    // ShowWindow changes without touching this property.
    XConnection::writeCardinal(window, Atom::Style, style & ~WS_VISIBLE);
    XConnection::writeCardinal(window, Atom::ExStyle, exStyle);
    XConnection::writeText(window, Atom::NetWmName, WideText::toUtf8(text(title)));
    LocalWindows::Window record;
    record.proc = windowClass.lpfnWndProc;
    record.thread = std::this_thread::get_id();
    LocalWindows::add(window, record);
    // A result of -1 refuses the window. It is destroyed and its record dropped right here, as the
    // caller gets 0 and has no handle to do it with.
    if (record.proc(window, WM_CREATE, 0, LPARAM(parameter)) == -1) {
        xcb_destroy_window(x(), window);
        xcb_flush(x());
        LocalWindows::remove(window);
        return 0;
    }
    if (style & WS_VISIBLE)
        xcb_map_window(x(), window);
    xcb_flush(x());
    return window;
}

extern "C" HWND CreateWindowW(LPCWSTR className, LPCWSTR title, DWORD style, int x0, int y0, int width, int height,
                              HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    return CreateWindowExW(0, className, title, style, x0, y0, width, height, parent, menu, instance, parameter);
}

extern "C" BOOL DestroyWindow(HWND window)
{
    // isDeviceWindow accepts the screen itself, so it is ruled out separately: X destroys a window
    // together with everything below it.
    if (!isDeviceWindow(window) || window == XConnection::deviceScreen())
        return FALSE;
    // Its owner, and the owners of its children, receive WM_DESTROY from X.
    const bool destroyed = request(xcb_destroy_window_checked(x(), window));
    return destroyed ? TRUE : FALSE;
}

extern "C" BOOL IsWindow(HWND window)
{
    return isDeviceWindow(window) ? TRUE : FALSE;
}

extern "C" HWND GetDesktopWindow()
{
    return XConnection::deviceScreen();
}

extern "C" HWND FindWindowW(LPCWSTR className, LPCWSTR title)
{
    const HWND screen = XConnection::deviceScreen();
    if (!screen)
        return 0;
    const std::string wantedClass = WideText::toUtf8(className);
    const std::string wantedTitle = WideText::toUtf8(title);
    // Breadth first, the topmost window of each level first.
    std::deque<HWND> pending = {screen};
    std::vector<HWND> children;
    while (!pending.empty()) {
        const HWND at = pending.front();
        pending.pop_front();
        HWND parent = 0;
        // A window can vanish between being queued and being visited; the search then goes on with
        // the others.
        if (!XConnection::queryTree(at, parent, children))
            continue;
        // queryTree lists the bottom window first, hence the reverse walk. Children join the end
        // of the queue, so a match directly below the screen wins over a deeper one.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            // A null class or title matches every window and saves the round trip for the
            // property. With both null, the topmost child of the screen is returned.
            const bool classMatches = !className || XConnection::readText(*it, Atom::Class) == wantedClass;
            const bool titleMatches = !title || XConnection::readText(*it, Atom::NetWmName) == wantedTitle;
            if (classMatches && titleMatches)
                return *it;
            pending.push_back(*it);
        }
    }
    return 0;
}

extern "C" HWND GetParent(HWND window)
{
    if (!isDeviceWindow(window))
        return 0;
    HWND parent = 0;
    std::vector<HWND> children;
    XConnection::queryTree(window, parent, children);
    // The screen plays the desktop window, so a window directly below it is top-level and reports
    // no parent.
    return parent == XConnection::deviceScreen() ? 0 : parent;
}

extern "C" HWND SetParent(HWND window, HWND parent)
{
    const HWND screen = XConnection::deviceScreen();
    if (!isDeviceWindow(window) || window == screen || (parent && !isDeviceWindow(parent)))
        return 0;
    HWND old = 0;
    std::vector<HWND> children;
    // Has to come before the reparent, after which the server only knows the new parent.
    XConnection::queryTree(window, old, children);
    int x0 = 0, y0 = 0, width = 0, height = 0;
    // The numbers of the old position are kept but count from the new parent: a window at (10, 20)
    // in its old parent lands at (10, 20) in the new one.
    geometry(window, x0, y0, width, height);
    if (!request(xcb_reparent_window_checked(x(), window, parent ? parent : screen, int16_t(x0), int16_t(y0))))
        return 0;
    // A top-level window's old parent is the desktop window, the screen.
    return old;
}

extern "C" HWND GetWindow(HWND window, UINT command)
{
    if (!isDeviceWindow(window))
        return 0;
    HWND parent = 0;
    std::vector<HWND> children;
    if (command == GW_CHILD) {
        XConnection::queryTree(window, parent, children);
        // Children come bottom first, so the last one is the topmost.
        return children.empty() ? 0 : children.back();
    }
    if (command != GW_HWNDNEXT && command != GW_HWNDPREV)
        return 0;
    XConnection::queryTree(window, parent, children);
    // Passing parent as both question and answer works because queryTree takes the window by value
    // before it resets the output.
    if (!XConnection::queryTree(parent, parent, children))
        return 0;
    // Example with the children {5, 6, 7}, where 7 is on top: the next window after 7 is 6, the
    // previous one before 7 is 0, and the next after 5 is 0.
    auto it = std::find(children.begin(), children.end(), window);
    if (it == children.end())
        return 0;
    // The next window is the one below in the stacking order.
    if (command == GW_HWNDNEXT)
        return it == children.begin() ? 0 : *(it - 1);
    return it + 1 == children.end() ? 0 : *(it + 1);
}

extern "C" LONG GetWindowLongW(HWND window, int index)
{
    if (!isDeviceWindow(window)) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    uint32_t value = 0;
    switch (index) {
    case GWL_STYLE:
        XConnection::readCardinal(window, Atom::Style, value);
        // Both bits are live state held elsewhere, the map state and the Disabled property, so
        // what the stored style says about them is dropped and they are worked out anew. If the
        // style property is missing, value keeps its preset 0.
        value &= ~(WS_VISIBLE | WS_DISABLED);
        if (mapState(window) != XCB_MAP_STATE_UNMAPPED)
            value |= WS_VISIBLE;
        if (!IsWindowEnabled(window))
            value |= WS_DISABLED;
        return LONG(value);
    case GWL_EXSTYLE:
        XConnection::readCardinal(window, Atom::ExStyle, value);
        return LONG(value);
    // User data exists only for windows with a local record; any other device window reads as 0.
    case GWL_USERDATA: {
        LocalWindows::Window record;
        return LocalWindows::find(window, record) ? record.userData : 0;
    }
    default:
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

extern "C" LONG SetWindowLongW(HWND window, int index, LONG value)
{
    if (!isDeviceWindow(window)) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Read before anything is written: it is both the return value and the base for finding the
    // changed bits below.
    const LONG old = GetWindowLongW(window, index);
    switch (index) {
    case GWL_STYLE:
        XConnection::writeCardinal(window, Atom::Style, DWORD(value) & ~(WS_VISIBLE | WS_DISABLED));
        // The exclusive or keeps only changed bits, so writing back a style with some unrelated
        // bit altered neither maps nor unmaps the window.
        if ((DWORD(value) ^ DWORD(old)) & WS_VISIBLE)
            setMapped(window, DWORD(value) & WS_VISIBLE);
        if ((DWORD(value) ^ DWORD(old)) & WS_DISABLED)
            XConnection::writeCardinal(window, Atom::Disabled, (DWORD(value) & WS_DISABLED) ? 1 : 0);
        break;
    case GWL_EXSTYLE:
        XConnection::writeCardinal(window, Atom::ExStyle, DWORD(value));
        break;
    // Returns from inside the case, since nothing went to the X server that would need the flush
    // below.
    case GWL_USERDATA: {
        LONG previous = 0;
        if (!LocalWindows::setUserData(window, value, previous))
            return 0;
        return previous;
    }
    default:
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    xcb_flush(x());
    return old;
}

extern "C" BOOL GetWindowRect(HWND window, LPRECT rect)
{
    const HWND screen = XConnection::deviceScreen();
    int x0 = 0, y0 = 0, width = 0, height = 0;
    if (!rect || !isDeviceWindow(window) || !geometry(window, x0, y0, width, height))
        return FALSE;
    // geometry counts from the parent, so the window's own corner (0, 0) is translated to the
    // screen instead. Example: a 100 by 50 child at (5, 10) in a window at (0, 26) gives left 5,
    // top 36, right 105, bottom 86.
    Reply<xcb_translate_coordinates_reply_t> translated(
        xcb_translate_coordinates_reply(x(), xcb_translate_coordinates(x(), window, screen, 0, 0), nullptr),
        &std::free);
    if (!translated)
        return FALSE;
    *rect = RECT{translated->dst_x, translated->dst_y, translated->dst_x + width, translated->dst_y + height};
    return TRUE;
}

extern "C" BOOL GetClientRect(HWND window, LPRECT rect)
{
    int x0 = 0, y0 = 0, width = 0, height = 0;
    if (!rect || !isDeviceWindow(window) || !geometry(window, x0, y0, width, height))
        return FALSE;
    *rect = RECT{0, 0, width, height};
    return TRUE;
}

extern "C" BOOL SetWindowPos(HWND window, HWND insertAfter, int x0, int y0, int width, int height, UINT flags)
{
    if (!isDeviceWindow(window) || window == XConnection::deviceScreen())
        return FALSE;
    // The phone sends WM_SIZE for every sizing call, while X reports only
    // changes: a window of ours that keeps its size gets the message here.
    bool sameSize = false;
    LocalWindows::Window local;
    if (!(flags & SWP_NOSIZE) && LocalWindows::find(window, local) && local.thread == std::this_thread::get_id()) {
        int oldX = 0;
        int oldY = 0;
        int oldWidth = 0;
        int oldHeight = 0;
        // Must be asked before the configure request below; afterwards the server would report the
        // new size and every call would look unchanged. The comparison uses the raised sizes,
        // because those are what gets sent.
        sameSize = geometry(window, oldX, oldY, oldWidth, oldHeight) && oldWidth == std::max(width, 1)
            && oldHeight == std::max(height, 1);
    }
    // As at creation, X expects the values in ascending order of the mask bits: x, y, width,
    // height, then stack mode. All groups together fill the five slots exactly.
    uint16_t mask = 0;
    uint32_t values[5];
    int count = 0;
    if (!(flags & SWP_NOMOVE)) {
        mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
        // Negative positions travel as two's complement: -5 is sent as 0xFFFFFFFB.
        values[count++] = uint32_t(int32_t(x0));
        values[count++] = uint32_t(int32_t(y0));
    }
    if (!(flags & SWP_NOSIZE)) {
        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
        values[count++] = uint32_t(std::max(width, 1));
        values[count++] = uint32_t(std::max(height, 1));
    }
    if (!(flags & SWP_NOZORDER)) {
        mask |= XCB_CONFIG_WINDOW_STACK_MODE;
        // No sibling is named, so X takes the stack mode relative to all siblings: HWND_BOTTOM
        // lowers the window below them, any other value raises it to the top.
        values[count++] = insertAfter == HWND_BOTTOM ? XCB_STACK_MODE_BELOW : XCB_STACK_MODE_ABOVE;
    }
    if (mask && !request(xcb_configure_window_checked(x(), window, mask, values)))
        return FALSE;
    if (flags & SWP_SHOWWINDOW)
        setMapped(window, true);
    if (flags & SWP_HIDEWINDOW)
        setMapped(window, false);
    xcb_flush(x());
    // Sent last, so the procedure already finds the window moved, restacked and shown or hidden
    // when it asks.
    if (sameSize)
        SendMessageW(window, WM_SIZE, 0, MAKELONG(width, height));
    return TRUE;
}

extern "C" BOOL MoveWindow(HWND window, int x0, int y0, int width, int height, BOOL)
{
    // SWP_NOZORDER is needed here: without it the 0 for insertAfter would raise the window to the
    // top on every move.
    return SetWindowPos(window, 0, x0, y0, width, height, SWP_NOZORDER);
}

extern "C" BOOL ShowWindow(HWND window, int command)
{
    if (!isDeviceWindow(window))
        return FALSE;
    // The result is the state before the call, so it has to be read before the mapping changes.
    const bool wasVisible = mapState(window) != XCB_MAP_STATE_UNMAPPED;
    setMapped(window, command != SW_HIDE);
    xcb_flush(x());
    return wasVisible ? TRUE : FALSE;
}

extern "C" BOOL IsWindowVisible(HWND window)
{
    return isDeviceWindow(window) && mapState(window) == XCB_MAP_STATE_VIEWABLE ? TRUE : FALSE;
}

extern "C" BOOL EnableWindow(HWND window, BOOL enable)
{
    if (!isDeviceWindow(window))
        return FALSE;
    // The result tells whether the window was disabled before, not whether the call worked.
    const BOOL wasDisabled = IsWindowEnabled(window) ? FALSE : TRUE;
    XConnection::writeCardinal(window, Atom::Disabled, enable ? 0 : 1);
    xcb_flush(x());
    return wasDisabled;
}

extern "C" BOOL IsWindowEnabled(HWND window)
{
    if (!isDeviceWindow(window))
        return FALSE;
    // A window without the property counts as enabled, since readCardinal leaves the preset 0
    // alone when it finds nothing.
    uint32_t disabled = 0;
    XConnection::readCardinal(window, Atom::Disabled, disabled);
    return disabled ? FALSE : TRUE;
}

extern "C" BOOL UpdateWindow(HWND window)
{
    // Painting is driven by the server's Expose events, which decode turns into WM_PAINT; this
    // only reports whether the handle is good.
    return isDeviceWindow(window) ? TRUE : FALSE;
}

extern "C" BOOL InvalidateRect(HWND window, const RECT *, BOOL)
{
    if (!isDeviceWindow(window))
        return FALSE;
    // A width and height of 0 reach to the window's edges, so the whole window is invalidated
    // whatever rectangle the caller names. The 1 asks for Expose events, which come back as
    // WM_PAINT.
    xcb_clear_area(x(), 1, window, 0, 0, 0, 0);
    xcb_flush(x());
    return TRUE;
}

extern "C" int GetWindowTextW(HWND window, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0 || !isDeviceWindow(window))
        return 0;
    const std::u16string title = WideText::fromUtf8(XConnection::readText(window, Atom::NetWmName));
    // One place is kept for the closing zero: a title of 10 units and a buffer of 5 give 4 units
    // and the zero, and the result is 4.
    const int length = std::min(int(title.size()), size - 1);
    std::copy(title.begin(), title.begin() + length, buffer);
    buffer[length] = 0;
    return length;
}

extern "C" HGDIOBJ GetStockObject(int object)
{
    return HGDIOBJ(kStockObjectBase + uintptr_t(object));
}

extern "C" HBRUSH CreateSolidBrush(COLORREF color)
{
    return HBRUSH(kSolidBrushFlag | (color & 0xffffff));
}
