#include "PWThread.h"

#include "Application.h"
#include "ApplicationEvents.h"

#include <MsgQueue.h>
#include <Pm.h>
#include <WinBase.h>

#include <QCoreApplication>

PWThread::PWThread(HANDLE queue, Application *application, HANDLE stopEvent)
    : queue(queue)
    , application(application)
    , done(false)
    , stopEvent(stopEvent)
{
}

void PWThread::run()
{
    // A queue that keeps failing would wake the thread for ever: three failed
    // reads in a row end it, as a failed wait does. A message too short to
    // hold its Message and Flags is only skipped: any process may write one.
    const int kFailuresToGiveUp = 3;
    int failures = 0;
    const HANDLE handles[2] = {queue, stopEvent};
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
        alignas(POWER_BROADCAST) char buffer[1024];
        DWORD bytesRead = 0;
        DWORD flags = 0;
        if (!ReadMsgQueue(queue, buffer, sizeof buffer, &bytesRead, 0, &flags)) {
            if (++failures == kFailuresToGiveUp)
                break;
            continue;
        }
        failures = 0;
        if (bytesRead < 2 * sizeof(DWORD))
            continue;
        const auto *message = reinterpret_cast<const POWER_BROADCAST *>(buffer);
        if (message->Message & PBT_TRANSITION)
            QCoreApplication::postEvent(application, new PowerEvent(message->Flags & POWER_STATE_ON));
    }
    done = true;
}
