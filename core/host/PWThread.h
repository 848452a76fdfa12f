/*
 * Declares a thread that waits for a message queue and a stop event together and sets done as its
 * last step in run().
 */
#ifndef KELVANE_PWTHREAD_H
#define KELVANE_PWTHREAD_H

#include <WinDefs.h>

#include <QAtomicInt>
#include <QThread>

class Application;

// Turns power transitions into PowerEvents for the application.
class PWThread : public QThread
{
    Q_OBJECT

public:
    PWThread(HANDLE queue, Application *application, HANDLE stopEvent);

    HANDLE queue;
    Application *application;
    QAtomicInt done;
    HANDLE stopEvent;

protected:
    void run() override;
};

#endif
