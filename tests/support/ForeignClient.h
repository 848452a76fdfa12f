#ifndef KELVANE_FOREIGNCLIENT_H
#define KELVANE_FOREIGNCLIENT_H

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// Another client of the test's X display. It sends what any client may
// send: events with the send-event bit set, and messages in the layer's
// format with whatever sender it likes.
class ForeignClient
{
public:
    ForeignClient()
        : x(xcb_connect(nullptr, nullptr))
    {
        const char name[] = "_KELVANE_MESSAGE";
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, sizeof name - 1, name), nullptr);
        messageAtom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    ~ForeignClient() { xcb_disconnect(x); }
    ForeignClient(const ForeignClient &) = delete;
    ForeignClient &operator=(const ForeignClient &) = delete;

    void destroyNotify(xcb_window_t window)
    {
        xcb_destroy_notify_event_t event = {};
        event.response_type = XCB_DESTROY_NOTIFY;
        event.event = window;
        event.window = window;
        send(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, &event, sizeof event);
    }

    void configureNotify(xcb_window_t window, uint16_t width, uint16_t height)
    {
        xcb_configure_notify_event_t event = {};
        event.response_type = XCB_CONFIGURE_NOTIFY;
        event.event = window;
        event.window = window;
        event.width = width;
        event.height = height;
        send(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, &event, sizeof event);
    }

    void focus(xcb_window_t window, bool in)
    {
        xcb_focus_in_event_t event = {};
        event.response_type = in ? XCB_FOCUS_IN : XCB_FOCUS_OUT;
        event.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        event.event = window;
        event.mode = XCB_NOTIFY_MODE_NORMAL;
        send(window, XCB_EVENT_MASK_FOCUS_CHANGE, &event, sizeof event);
    }

    void expose(xcb_window_t window)
    {
        xcb_expose_event_t event = {};
        event.response_type = XCB_EXPOSE;
        event.window = window;
        event.width = 10;
        event.height = 10;
        send(window, XCB_EVENT_MASK_EXPOSURE, &event, sizeof event);
    }

    // A message as PostMessageW sends it, to the window's creator.
    void post(xcb_window_t window, uint32_t message, uint32_t wParam = 0, uint32_t lParam = 0,
              xcb_window_t sender = 0)
    {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = messageAtom;
        event.data.data32[0] = message;
        event.data.data32[1] = wParam;
        event.data.data32[2] = lParam;
        event.data.data32[3] = sender;
        send(window, XCB_EVENT_MASK_NO_EVENT, &event, sizeof event);
    }

    // Asks for a window's structure events on this connection.
    void watch(xcb_window_t window)
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x, window, XCB_CW_EVENT_MASK, &mask);
        sync();
    }

    // The ConfigureNotify events of watched windows that have come so far.
    int configureNotifies()
    {
        int count = 0;
        while (xcb_generic_event_t *event = xcb_poll_for_event(x)) {
            if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY)
                ++count;
            std::free(event);
        }
        return count;
    }

    // One round trip: everything sent before has reached the server.
    void sync() { std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr)); }

private:
    void send(xcb_window_t window, uint32_t mask, const void *event, size_t size)
    {
        char wire[32] = {};
        std::memcpy(wire, event, size < sizeof wire ? size : sizeof wire);
        xcb_send_event(x, 0, window, mask, wire);
        sync();
    }

    xcb_connection_t *x;
    xcb_atom_t messageAtom = XCB_ATOM_NONE;
};

#endif
