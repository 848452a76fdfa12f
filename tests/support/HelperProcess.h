#ifndef KELVANE_HELPERPROCESS_H
#define KELVANE_HELPERPROCESS_H

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

// A helper program a test drives through its standard streams: it answers in
// lines, takes commands as lines, and ends on "quit".
class HelperProcess
{
public:
    ~HelperProcess() { quit(); }

    bool start(const QString &program, const QStringList &arguments = QStringList())
    {
        process.start(program, arguments);
        return process.waitForStarted();
    }

    // The first line not taken yet that starts with the prefix, waiting for
    // it to come; empty when none comes in time. Other lines stay for later.
    QByteArray waitForLine(const QByteArray &prefix, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (process.canReadLine())
                lines << process.readLine().trimmed();
            for (int i = 0; i < lines.size(); ++i) {
                if (lines.at(i).startsWith(prefix))
                    return lines.takeAt(i);
            }
            if (timer.elapsed() >= timeoutMs)
                return QByteArray();
            process.waitForReadyRead(20);
            // The helper may wait on this process's windows.
            QCoreApplication::processEvents();
        }
    }

    bool send(const QByteArray &line)
    {
        process.write(line + '\n');
        return process.waitForBytesWritten(10000);
    }

    // Asks the helper to end, and ends it when it does not in time.
    bool quit(int timeoutMs = 5000)
    {
        if (process.state() == QProcess::NotRunning)
            return true;
        send("quit");
        if (process.waitForFinished(timeoutMs))
            return true;
        process.kill();
        process.waitForFinished();
        return false;
    }

    QProcess process;

private:
    QList<QByteArray> lines;
};

// Runs a program to its end: its exit code, or -1 when it does not end in
// time; its trimmed output when asked.
inline int runToEnd(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput().trimmed();
    return process.exitCode();
}

#endif
