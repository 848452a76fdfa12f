#ifndef KELVANE_HOSTILEFILES_H
#define KELVANE_HOSTILEFILES_H

#include <QFile>
#include <QString>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Files that a reader of the device root must refuse, and what the process
// read meanwhile.

// What the kernel counts as read by this process, from any file.
inline qint64 bytesReadByThisProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Puts a file in place by a rename, as the layer writes its files, so that
// a watcher sees it arrive.
inline bool renameInto(const QString &made, const QString &path)
{
    return std::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()) == 0;
}

// A link to /dev/zero in place of the file: endless data.
inline bool placeEndlessFile(const QString &path)
{
    const QString made = path + ".zero";
    QFile::remove(made);
    return QFile::link(QStringLiteral("/dev/zero"), made) && renameInto(made, path);
}

// A sparse file of that size in place of the file.
inline bool placeHugeFile(const QString &path, qint64 size)
{
    const QString made = path + ".huge";
    QFile file(made);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return false;
    file.close();
    return renameInto(made, path);
}

// A FIFO in place of the file, which a blocking open waits on for good.
// After a grace time a guard opens its writing end whenever a reader waits
// on it, so that the reader goes on and the test fails instead of hanging;
// readerWasCaught() tells whether that happened.
class GuardedFifo
{
public:
    explicit GuardedFifo(const QString &path, int graceMs = 5000)
        : path(QFile::encodeName(path))
    {
        const QByteArray made = this->path + ".fifo";
        unlink(made.constData());
        placed = mkfifo(made.constData(), 0600) == 0 && std::rename(made.constData(), this->path.constData()) == 0;
        guard = std::thread([this, graceMs] { watch(graceMs); });
    }
    ~GuardedFifo()
    {
        {
            std::lock_guard<std::mutex> locker(lock);
            stopping = true;
        }
        wake.notify_all();
        guard.join();
    }

    bool isPlaced() const { return placed; }
    bool readerWasCaught() const { return caught; }

private:
    void watch(int graceMs)
    {
        std::unique_lock<std::mutex> locker(lock);
        if (wake.wait_for(locker, std::chrono::milliseconds(graceMs), [this] { return stopping; }))
            return;
        do {
            // The open succeeds only while a reader holds the other end.
            const int fd = open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            struct stat info;
            if (fd >= 0 && fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
                caught = true;
            if (fd >= 0)
                close(fd);
        } while (!wake.wait_for(locker, std::chrono::milliseconds(20), [this] { return stopping; }));
    }

    const QByteArray path;
    bool placed = false;
    std::atomic<bool> caught{false};
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread guard;
};

// Puts a file of that kind where a reader expects a small regular file:
// "fifo" (with its guard), "endless" (a link to /dev/zero) or "huge" (100 MB).
inline bool placeHostileFile(const QString &kind, const QString &path, std::unique_ptr<GuardedFifo> &fifo)
{
    if (kind == QLatin1String("fifo")) {
        fifo.reset(new GuardedFifo(path));
        return fifo->isPlaced();
    }
    if (kind == QLatin1String("endless"))
        return placeEndlessFile(path);
    return kind == QLatin1String("huge") && placeHugeFile(path, 100 * 1000 * 1000);
}

// The rows of a table over those kinds, in a column "kind".
inline void addHostileFileRows()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to /dev/zero") << "endless";
    QTest::newRow("100 MB") << "huge";
}

#endif
