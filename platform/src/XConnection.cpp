/*
 * Gives each thread its own X connection, opened on first use, and turns X events into MSG
 * records. Nearly all functions go through ownConnection(), which opens the connection, notices
 * when the server is gone and leaves callers to return null, 0 or false without one. Atoms and the
 * table of last window sizes are shared by all threads; the connections are not. Events flow from
 * pump() through decode() to LocalWindows::deliver(), and XcbEventToMsg offers the same decoding
 * to C callers.
 */
#include "XConnection.h"

#include "DeviceRoot.h"
#include "LocalWindows.h"
#include "NativeEvent.h"
#include "WinBase.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <utility>

namespace {

// Same order and number as the Atom enumerators, since atom() uses the enumerator as the index:
// Atom::Message is 0, Atom::MenuBar is 9. A new atom needs an entry at the same place in both
// lists.
const char *const kAtomNames[] = {"_KELVANE_MESSAGE", "_KELVANE_CLASS", "_KELVANE_STYLE", "_KELVANE_EXSTYLE",
                                  "_KELVANE_DISABLED", "UTF8_STRING", "_NET_WM_NAME", "WM_PROTOCOLS",
                                  "WM_DELETE_WINDOW", "_KELVANE_MENUBAR"};

// Atoms are the server's: interned once, they serve every connection.
std::once_flag atomsInterned;
xcb_atom_t atoms[int(XConnection::Atom::Count)] = {};

// Sends every request before it waits for the first reply, so the whole table costs about one
// round trip instead of one per name. An atom whose reply fails stays XCB_ATOM_NONE.
void internAtoms(xcb_connection_t *x)
{
    xcb_intern_atom_cookie_t cookies[int(XConnection::Atom::Count)];
    for (int i = 0; i < int(XConnection::Atom::Count); ++i)
        cookies[i] = xcb_intern_atom(x, 0, uint16_t(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (int i = 0; i < int(XConnection::Atom::Count); ++i) {
        XConnection::Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(x, cookies[i], nullptr), &std::free);
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
}

// One thread's state. The connection pointer is null when the thread found no display; once lost
// is set, it is kept only so that the thread's end can still disconnect it.
struct Connection {
    xcb_connection_t *connection = nullptr;
    xcb_screen_t *screen = nullptr;
    bool lost = false; // the server went away
};

// Returns an object even without a display, so the thread remembers the failure and does not try
// to connect again on every call.
Connection *openConnection()
{
    auto *created = new Connection;
    xcb_connection_t *opened = XConnection::connectToDisplay();
    if (!opened)
        return created;
    created->connection = opened;
    created->screen = xcb_setup_roots_iterator(xcb_get_setup(opened)).data;
    // Reached only with a working connection, so a thread without a display does not use up the
    // one interning.
    std::call_once(atomsInterned, internAtoms, opened);
    return created;
}

// Each thread talks to X on a connection of its own. X hands a window's
// events to the connection that created it, so only the window's own thread
// ever reads them: a reply another thread waits for cannot pull them into a
// queue that the window's thread, asleep on its descriptor, never looks at.
thread_local Connection *threadConnection = nullptr;

// A thread's connection ends with the thread, and its windows with it; the
// main thread's lasts until the process ends.
void closeThreadConnection(void *value)
{
    auto *connection = static_cast<Connection *>(value);
    if (connection->connection)
        xcb_disconnect(connection->connection);
    delete connection;
    // Cleared because other destructors of the ending thread may still call in here: they then
    // open a new connection instead of reading the deleted one.
    threadConnection = nullptr;
}

// The key's destructor is what closes a connection at thread end. The static makes one key for the
// whole process, while the value behind it is per thread. pthreads runs the destructor only for
// threads that stored a non-null value.
pthread_key_t closedAtThreadEnd()
{
    static const pthread_key_t key = [] {
        pthread_key_t created;
        pthread_key_create(&created, closeThreadConnection);
        return created;
    }();
    return key;
}

Connection &ownConnection()
{
    if (!threadConnection) {
        threadConnection = openConnection();
        pthread_setspecific(closedAtThreadEnd(), threadConnection);
    }
    Connection &own = *threadConnection;
    // Checked on every call, and the flag never goes back: a connection in error stays unusable,
    // and the thread gets no second one.
    if (own.connection && !own.lost && xcb_connection_has_error(own.connection))
        own.lost = true;
    return own;
}

// The last size decoded for each window: X reports a pure move with the
// same ConfigureNotify as a resize, and only the resize is a WM_SIZE.
std::mutex sizesLock;
// Allocated and never deleted, so threads that still run while the process exits do not meet a
// destroyed map. Callers hold sizesLock.
std::map<HWND, std::pair<uint16_t, uint16_t>> &knownSizes()
{
    static auto *table = new std::map<HWND, std::pair<uint16_t, uint16_t>>;
    return *table;
}

// Compares and records in one step under the lock. An unknown window starts as 0 x 0, so its first
// real size counts as a change. After 240 x 320 is recorded, another 240 x 320 gives false and 320
// x 240 gives true.
bool sizeChanged(HWND window, uint16_t width, uint16_t height)
{
    std::lock_guard<std::mutex> guard(sizesLock);
    auto &known = knownSizes()[window];
    const bool changed = known != std::make_pair(width, height);
    known = {width, height};
    return changed;
}

// X can give a destroyed window's id to a new one, which would otherwise inherit the old size and
// miss its first WM_SIZE.
void forgetSize(HWND window)
{
    std::lock_guard<std::mutex> guard(sizesLock);
    knownSizes().erase(window);
}

// Events that the X server itself reports. Any client can send an event
// with the send-event bit set, so only messages may arrive that way.
bool fromServer(const xcb_generic_event_t *event)
{
    return !(event->response_type & 0x80);
}

} // namespace

namespace XConnection {

// An unset or empty DISPLAY ends here without an attempt to connect.
xcb_connection_t *connectToDisplay()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return nullptr;
    xcb_connection_t *opened = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through the error state, not through a null pointer, and even a
    // failed connection has to be released with xcb_disconnect.
    if (xcb_connection_has_error(opened)) {
        xcb_disconnect(opened);
        return nullptr;
    }
    return opened;
}

xcb_connection_t *connection()
{
    const Connection &own = ownConnection();
    return own.lost ? nullptr : own.connection;
}

bool lost()
{
    return ownConnection().lost;
}

xcb_screen_t *screen()
{
    return connection() ? ownConnection().screen : nullptr;
}

int descriptor()
{
    return connection() ? xcb_get_file_descriptor(connection()) : -1;
}

// Gives XCB_ATOM_NONE, which is 0, as long as no connection of the process has succeeded.
xcb_atom_t atom(Atom which)
{
    ownConnection(); // interns them with the process's first connection
    return atoms[int(which)];
}

// Asks the server and waits for the answer. An unknown window produces an error, which leaves the
// reply null.
bool exists(HWND window)
{
    if (!connection() || !window)
        return false;
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), window), nullptr),
        &std::free);
    return bool(reply);
}

HWND deviceScreen()
{
    if (!connection())
        return 0;
    std::string text;
    if (!DeviceRoot::readFile(DeviceRoot::file("screen"), text))
        return 0;
    // Text that is no number becomes 0, which exists() rejects. The check also covers a file that
    // names a window already gone.
    const HWND window = HWND(std::strtoul(text.c_str(), nullptr, 10));
    return exists(window) ? window : 0;
}

// Leaves value untouched when it returns false: no connection, no window, no such property, or one
// of another type or format.
bool readCardinal(HWND window, Atom property, uint32_t &value)
{
    if (!connection() || !window)
        return false;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection(),
                               xcb_get_property(connection(), 0, window, atom(property), XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    std::memcpy(&value, xcb_get_property_value(reply.get()), 4);
    return true;
}

void writeCardinal(HWND window, Atom property, uint32_t value)
{
    if (!connection() || !window)
        return;
    // Only queues the request; it may stay in the output buffer until a flush or until a later
    // call waits for a reply.
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_CARDINAL, 32, 1, &value);
}

std::string readText(HWND window, Atom property)
{
    if (!connection() || !window)
        return std::string();
    // The length counts 4-byte units, so 1024 reads at most 4096 bytes and longer text is cut
    // there. Any property type is accepted as long as its items are 8 bits wide.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection(),
                               xcb_get_property(connection(), 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY,
                                                0, 1024),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 8)
        return std::string();
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                       size_t(xcb_get_property_value_length(reply.get())));
}

void writeText(HWND window, Atom property, const std::string &text)
{
    if (!connection() || !window)
        return;
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, atom(property), atom(Atom::Utf8String), 8,
                        uint32_t(text.size()), text.data());
}

bool queryTree(HWND window, HWND &parent, std::vector<HWND> &children)
{
    // Cleared first, so a failed call leaves no values of an earlier one. A root window also has
    // parent 0, so only the result tells failure.
    parent = 0;
    children.clear();
    if (!connection() || !window)
        return false;
    Reply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr), &std::free);
    if (!reply)
        return false;
    parent = reply->parent;
    const xcb_window_t *list = xcb_query_tree_children(reply.get());
    children.assign(list, list + xcb_query_tree_children_length(reply.get()));
    return true;
}

void noteSize(HWND window, int width, int height)
{
    sizeChanged(window, uint16_t(width), uint16_t(height));
}

// Copies what it needs out of the event, so the caller may free it afterwards. When it returns
// false, message holds no usable content. The mask 0x7f removes the send-event bit, which lets
// sent events reach the same cases; fromServer() then looks at that bit.
bool decode(const xcb_generic_event_t *event, MSG &message)
{
    message = MSG{0, WM_NULL, 0, 0, GetTickCount(), {0, 0}, 0};
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        // A window's end is the server's to tell, through DestroyNotify.
        if (client->format != 32 || client->type != atom(Atom::Message) || client->data.data32[0] == WM_DESTROY)
            return false;
        message.hwnd = client->window;
        message.message = client->data.data32[0];
        message.wParam = WPARAM(client->data.data32[1]);
        // The cast through int32_t keeps the sign: 0xFFFFFFFF arrives as -1 even where LPARAM is
        // wider than 32 bits.
        message.lParam = LPARAM(int32_t(client->data.data32[2]));
        message.sender = HWND(client->data.data32[3]);
        // A timer procedure is an address in the process that set the timer;
        // a posted WM_TIMER is a window's timer and names none.
        if (message.message == WM_TIMER)
            message.lParam = 0;
        return true;
    }
    case XCB_EXPOSE: {
        const auto *expose = reinterpret_cast<const xcb_expose_event_t *>(event);
        // count tells how many more Expose events follow. Three exposed rectangles come with 2, 1
        // and 0, and only the last becomes a WM_PAINT.
        if (expose->count != 0 || !fromServer(event))
            return false;
        message.hwnd = expose->window;
        message.message = WM_PAINT;
        return true;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *configure = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        // event differs from window when a parent is told about its child; that copy is dropped.
        // sizeChanged() has to stay last, because it records the size and must not run for a
        // rejected event.
        if (configure->event != configure->window || !fromServer(event)
            || !sizeChanged(configure->window, configure->width, configure->height))
            return false;
        message.hwnd = configure->window;
        message.message = WM_SIZE;
        // Width in the low word, height in the high one: 240 x 320 gives 320 * 65536 + 240 =
        // 20971760.
        message.lParam = MAKELONG(configure->width, configure->height);
        return true;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto *destroy = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        if (destroy->event != destroy->window || !fromServer(event))
            return false;
        forgetSize(destroy->window);
        message.hwnd = destroy->window;
        message.message = WM_DESTROY;
        return true;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
        // With detail Inferior the focus passes between the window and its own descendants, and
        // with Pointer the event only follows the pointer's position; neither becomes a focus
        // message.
        if (focus->detail == XCB_NOTIFY_DETAIL_POINTER || focus->detail == XCB_NOTIFY_DETAIL_INFERIOR
            || !fromServer(event))
            return false;
        message.hwnd = focus->event;
        message.message = (event->response_type & 0x7f) == XCB_FOCUS_IN ? WM_SETFOCUS : WM_KILLFOCUS;
        return true;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
        message.hwnd = key->event;
        message.message = (event->response_type & 0x7f) == XCB_KEY_PRESS ? WM_KEYDOWN : WM_KEYUP;
        message.wParam = key->detail; // the X key code
        return true;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto *button = reinterpret_cast<const xcb_button_press_event_t *>(event);
        if (button->detail != 1)
            return false;
        message.hwnd = button->event;
        message.message = (event->response_type & 0x7f) == XCB_BUTTON_PRESS ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        // event_x and event_y are relative to the window that receives the message, x in the low
        // word.
        message.lParam = MAKELONG(button->event_x, button->event_y);
        return true;
    }
    default:
        return false;
    }
}

// Drains what has arrived without waiting for more. Every event is freed here, decoded or not.
void pump()
{
    if (!connection())
        return;
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection())) {
        MSG message;
        if (decode(event, message))
            LocalWindows::deliver(message);
        std::free(event);
    }
}
}

// Shares the size table with pump(): a resize decoded here gives no second WM_SIZE when the same
// event is decoded again.
extern "C" BOOL XcbEventToMsg(const void *event, MSG *message)
{
    if (!event || !message || !XConnection::connection())
        return FALSE;
    return XConnection::decode(static_cast<const xcb_generic_event_t *>(event), *message) ? TRUE : FALSE;
}
