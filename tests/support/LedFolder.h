#ifndef KELVANE_LEDFOLDER_H
#define KELVANE_LEDFOLDER_H

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

// The LED driver's folder of the test's device root, and a counter of what is
// written to it.

inline QString ledFolder()
{
    return qEnvironmentVariable("KELVANE_DEVICE_ROOT") + "/leds";
}

inline void makeLeds(const QStringList &names)
{
    QDir(ledFolder()).removeRecursively();
    for (const QString &name : names) {
        QVERIFY(QDir().mkpath(ledFolder() + "/" + name));
        QFile brightness(ledFolder() + "/" + name + "/brightness");
        QVERIFY(brightness.open(QIODevice::WriteOnly));
        brightness.write("0\n");
    }
}

inline QByteArray brightness(const QString &led)
{
    QFile file(ledFolder() + "/" + led + "/brightness");
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("missing");
}

// Counts the writes to every LED's brightness file. Opens are watched too:
// they keep two writes from coalescing into one event.
class LedWrites
{
public:
    explicit LedWrites(const QStringList &names)
        : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &name : names)
            watches.insert(inotify_add_watch(fd, QFile::encodeName(ledFolder() + "/" + name + "/brightness"),
                                             IN_OPEN | IN_CLOSE_WRITE),
                           name);
    }
    ~LedWrites() { close(fd); }

    int count(const QString &name)
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + got;) {
                auto *event = reinterpret_cast<inotify_event *>(at);
                if (event->mask & IN_CLOSE_WRITE)
                    ++counts[watches.value(event->wd)];
                at += sizeof(inotify_event) + event->len;
            }
        }
        return counts.value(name);
    }

private:
    int fd;
    QHash<int, QString> watches;
    QHash<QString, int> counts;
};

#endif
