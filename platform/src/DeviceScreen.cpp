/*
 * Creates the X window that serves as the device's screen and publishes its id as decimal text in
 * the device root, where other processes can read it. The later calls find the window through
 * XConnection or get their windows from the caller, and pass the change to the server at once with
 * a flush.
 */
#include "DeviceRoot.h"
#include "DeviceShell.h"
#include "LocalWindows.h"
#include "XConnection.h"

#include <cstdlib>

namespace DeviceShell {

HWND createScreen(int width, int height, WNDPROC proc)
{
    xcb_connection_t *x = XConnection::connection();
    if (!x || width <= 0 || height <= 0)
        return 0;
    const HWND screen = xcb_generate_id(x);
    // The values must follow the order of the mask bits: the background pixel first, then the
    // event mask.
    const uint32_t values[] = {0x202020, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, screen, XConnection::screen()->root, 0, 0, uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    XConnection::noteSize(screen, width, height);
    XConnection::writeText(screen, XConnection::Atom::NetWmName, "Kelvane device");
    xcb_map_window(x, screen);
    xcb_flush(x);
    // Its reply comes only after the server has handled the requests before it, so the window
    // exists before its id is published.
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr)); // a round trip
    if (proc) {
        LocalWindows::Window record;
        record.proc = proc;
        record.thread = std::this_thread::get_id();
        // Without a procedure the screen has no local record, and LocalWindows::deliver drops its
        // messages.
        LocalWindows::add(screen, record);
    }
    DeviceRoot::writeFileAtomically(DeviceRoot::file("screen"), std::to_string(screen));
    return screen;
}

void resizeScreen(int width, int height)
{
    const HWND screen = XConnection::deviceScreen();
    if (!screen || width <= 0 || height <= 0)
        return;
    const uint32_t size[] = {uint32_t(width), uint32_t(height)};
    xcb_configure_window(XConnection::connection(), screen, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(XConnection::connection());
}

void setMenuBar(HWND owner, HWND menuBar)
{
    XConnection::writeCardinal(owner, XConnection::Atom::MenuBar, menuBar);
    xcb_flush(XConnection::connection());
}

void storeSipFlags(DWORD flags)
{
    DeviceRoot::writeFileAtomically(DeviceRoot::file("sip"), std::to_string(flags));
}
}
