#include "DeviceRoot.h"
#include "DeviceShell.h"
#include "XConnection.h"

#include <cstdlib>

namespace DeviceShell {

HWND createScreen(int width, int height)
{
    xcb_connection_t *x = XConnection::connection();
    if (!x || width <= 0 || height <= 0)
        return 0;
    const HWND screen = xcb_generate_id(x);
    const uint32_t values[] = {0x202020, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, screen, XConnection::screen()->root, 0, 0, uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    XConnection::writeText(screen, XConnection::Atom::NetWmName, "Kelvane device");
    xcb_map_window(x, screen);
    xcb_flush(x);
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr)); // a round trip
    DeviceRoot::writeFileAtomically(DeviceRoot::file("screen"), std::to_string(screen));
    return screen;
}
}
