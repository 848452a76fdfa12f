/*
 * Runs provider calls one after another from a queue guarded by a mutex. A call is invoked with
 * the mutex free, so others can be queued meanwhile, and then moves to a second list that is
 * emptied through the event loop. One condition serves both sides: it wakes the thread for work, a
 * drain or a stop, and wakes a caller of clearCommands() when the drain is over.
 */
#include "FunctionExecutionThread.h"

#include "Application.h"
#include "CrossThreadWait.h"
#include "IProvider.h"
#include "ThreadedCommand.h"

#include <Modules.h>

#include <QMutexLocker>

FunctionExecutionThread::FunctionExecutionThread(Application *application)
    : application(application)
    , stop(false)
    , done(false)
    , draining(false)
{
}

FunctionExecutionThread::~FunctionExecutionThread()
{
    qDeleteAll(commands);
    qDeleteAll(spent);
}

FunctionExecutionThread *FunctionExecutionThread::current()
{
    return qobject_cast<FunctionExecutionThread *>(QThread::currentThread());
}

void FunctionExecutionThread::run()
{
    // The flags are not reset here: a stop that came before the start holds.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (;;) {
        QMutexLocker locker(&mutex);
        // Stop is tested before the queue, so commands still queued are not run; the destructor
        // frees them.
        if (stop)
            break;
        if (commands.isEmpty()) {
            // A drain ends only here, with the queue empty and the last command back from Invoke.
            if (draining) {
                draining = false;
                condition.wakeAll();
            }
            condition.wait(&mutex);
            continue;
        }
        ThreadedCommand *command = commands.takeFirst();
        locker.unlock();
        if (IProvider *provider = application->providers.value(command->providerName))
            provider->Invoke(command->index, command->args);
        finished(command);
    }
    QMutexLocker locker(&mutex);
    done = true;
    condition.wakeAll();
}

// Script values are freed on the GUI thread only. What the event loop does
// not reach any more goes with the thread object.
void FunctionExecutionThread::finished(ThreadedCommand *command)
{
    QMutexLocker locker(&mutex);
    spent.append(command);
    // Only the command that makes the list non-empty posts a call: if three finish before it is
    // handled, one freeSpent() takes all three.
    if (spent.size() == 1)
        QMetaObject::invokeMethod(this, [this] { freeSpent(); }, Qt::QueuedConnection);
}

void FunctionExecutionThread::freeSpent()
{
    QList<ThreadedCommand *> freed;
    {
        QMutexLocker locker(&mutex);
        freed.swap(spent);
    }
    qDeleteAll(freed);
}

bool FunctionExecutionThread::addCommand(QString providerName, int index, ProviderCallArgs *args)
{
    QMutexLocker locker(&mutex);
    // On false the caller still owns args; once queued, they belong to the command.
    if (draining)
        return false;
    auto *command = new ThreadedCommand;
    command->providerName = providerName;
    command->index = index;
    command->args = args;
    commands.append(command);
    condition.wakeAll();
    return true;
}

void FunctionExecutionThread::clearCommands()
{
    // On this thread the wait below would block the very loop that ends it.
    if (QThread::currentThread() == this || !isRunning())
        return;
    {
        QMutexLocker locker(&mutex);
        if (stop || done)
            return;
        draining = true;
        condition.wakeAll();
    }
    // The thread may be waiting for an answer of the GUI thread.
    CrossThreadWait::wakeAll();
    QMutexLocker locker(&mutex);
    // Stop and done end the wait too, since run() can leave with draining still set.
    while (draining && !stop && !done)
        condition.wait(&mutex);
}

void FunctionExecutionThread::requestStop()
{
    {
        QMutexLocker locker(&mutex);
        stop = true;
        condition.wakeAll();
    }
    CrossThreadWait::wakeAll();
}

bool FunctionExecutionThread::hasRun() const
{
    return isRunning() || isFinished();
}

bool FunctionExecutionThread::guiWaitsForThread()
{
    QMutexLocker locker(&mutex);
    return draining || stop;
}
