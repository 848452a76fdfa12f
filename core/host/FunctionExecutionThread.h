#ifndef KELVANE_FUNCTIONEXECUTIONTHREAD_H
#define KELVANE_FUNCTIONEXECUTIONTHREAD_H

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class Application;
class ProviderCallArgs;
struct ThreadedCommand;

// Runs queued provider functions, one at a time, off the GUI thread.
class FunctionExecutionThread : public QThread
{
    Q_OBJECT

public:
    explicit FunctionExecutionThread(Application *application);
    ~FunctionExecutionThread() override;

    // The command thread when called on it, else null.
    static FunctionExecutionThread *current();

    bool addCommand(QString providerName, int index, ProviderCallArgs *args);
    void clearCommands();
    void requestStop();
    bool hasRun() const;
    // A waiting call from this thread now would never be answered.
    bool guiWaitsForThread();

    QMutex mutex;
    QWaitCondition condition;
    QList<ThreadedCommand *> commands;
    // Run, waiting to be freed on the GUI thread.
    QList<ThreadedCommand *> spent;
    Application *application;
    bool stop;
    bool done;
    bool draining;

protected:
    void run() override;

private:
    void finished(ThreadedCommand *command);
    void freeSpent();
};

#endif
