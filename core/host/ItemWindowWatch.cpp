#include "ItemWindowWatch.h"

#include <NativeEvent.h>

#include <QCoreApplication>
#include <QX11Info>

#include <xcb/xcb.h>

ItemWindowWatch::ItemWindowWatch(HWND window, std::function<void()> destroyed)
    : window(window)
    , destroyed(std::move(destroyed))
{
    xcb_connection_t *connection = QX11Info::connection();
    if (!connection || !window)
        return;
    // Each client has its own event mask on a window: the owner's stays as it is.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ItemWindowWatch::~ItemWindowWatch()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool ItemWindowWatch::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    // The layer tells a real end from one that another client sent.
    MSG decoded;
    if (XcbEventToMsg(message, &decoded) && decoded.message == WM_DESTROY && decoded.hwnd == window && destroyed)
        destroyed();
    return false;
}
