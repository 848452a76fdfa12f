#include <NativeEvent.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

// Runs the procedures of the platform layer's windows (the sensor's hidden
// window, for one) from Qt's event loop: the GUI thread's X connection wakes
// the loop, and whatever is queued is dispatched whenever the loop wakes or
// sleeps.

namespace {

void installMessagePump()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    const int descriptor = PlatformConnectionDescriptor();
    if (!dispatcher || descriptor < 0)
        return;
    auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        DispatchPending();
        // The descriptor of a connection whose server went away stays readable.
        if (PlatformConnectionDescriptor() < 0)
            notifier->setEnabled(false);
    });
    // A layer call on this thread that waited for a reply may have read
    // events already, so the descriptor alone is no sure sign.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, notifier, [] { DispatchPending(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, notifier, [] { DispatchPending(); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installMessagePump)
