/*
 * Checks events, message queues and power notifications, both inside one process and between this
 * one and the platform helper. The test creates or opens an object by name, the helper acts on the
 * same name, and the test then waits on its handle or reads the queue. Waits that should succeed
 * get up to 10 seconds, while those that should time out get 20 ms or less to keep the run short.
 * The last error is compared right after the call that set it, since a later call may change it.
 */
#include "HelperProcess.h"

#include <MsgQueue.h>
#include <Pm.h>
#include <WinBase.h>

#include <QProcess>
#include <QtTest>

namespace {

// Points into the string's own buffer, so the string must outlive the pointer and stay unchanged.
// The tests keep each name in a local for this reason.
const char16_t *wide(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

QString helper()
{
    return QStringLiteral(PLATFORM_HELPER);
}

// Options for the read end of a queue; the final TRUE is what asks for reading.
MSGQUEUEOPTIONS readOptions(DWORD maxMessages, DWORD maxSize)
{
    return MSGQUEUEOPTIONS{sizeof(MSGQUEUEOPTIONS), 0, maxMessages, maxSize, TRUE};
}

} // namespace

class tst_Events : public QObject
{
    Q_OBJECT

private slots:
    void namedEventIsSharedBetweenProcesses()
    {
        const QString name = "system/events/notify/Shared";
        // Opening never creates: before the helper runs, the name must be unknown.
        QCOMPARE(OpenEventW(EVENT_ALL_ACCESS, FALSE, wide(name)), nullptr);
        QCOMPARE(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

        HelperProcess creator;
        QVERIFY(creator.start(helper(), {"create-event", name}));
        // The helper prints its last error after creating, so 0 means it made a new event.
        QCOMPARE(creator.waitForLine(""), QByteArray("0"));

        // Creating the same name again gives a handle to the helper's event, with
        // ERROR_ALREADY_EXISTS as the only sign of it.
        HANDLE mine = CreateEventW(nullptr, FALSE, FALSE, wide(name));
        QVERIFY(mine);
        QCOMPARE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
        HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, wide(name));
        QVERIFY(opened);
        QCOMPARE(WaitForSingleObject(opened, 20), WAIT_TIMEOUT);

        QVERIFY(creator.send("set"));
        QCOMPARE(WaitForSingleObject(opened, 10000), WAIT_OBJECT_0);
        // Auto reset: the wait took the state.
        QCOMPARE(WaitForSingleObject(mine, 20), WAIT_TIMEOUT);

        // The helper has to be gone before the two handles here are closed, or its own handle
        // would keep the name alive.
        QVERIFY(creator.quit(10000));
        CloseHandle(mine);
        CloseHandle(opened);
        // Gone with its last handle.
        QCOMPARE(OpenEventW(EVENT_ALL_ACCESS, FALSE, wide(name)), nullptr);
        HANDLE fresh = CreateEventW(nullptr, FALSE, FALSE, wide(name));
        // Success here, not ERROR_ALREADY_EXISTS, shows that this is a new event and not the old
        // one found again.
        QCOMPARE(GetLastError(), DWORD(ERROR_SUCCESS));
        CloseHandle(fresh);
    }

    void waitReturnsWhenAnotherProcessSets()
    {
        const QString name = "APIReady";
        // Created before the helper starts, because "set-event" only opens and exits with 2 if the
        // name is missing.
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, wide(name));
        QVERIFY(event);
        QProcess setter;
        // The 100 ms delay makes it likely that the wait below has begun when the event is set.
        setter.start(helper(), {"set-event", name, "100"});
        QCOMPARE(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
        QVERIFY(setter.waitForFinished(10000));
        QCOMPARE(setter.exitCode(), 0);
        // Manual reset: set until reset, for every opener too.
        QCOMPARE(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, wide(name));
        QCOMPARE(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
        QCOMPARE(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        // Reset through one handle and seen through the other, since both stand for the same
        // event.
        QVERIFY(EventModify(event, EVENT_RESET));
        QCOMPARE(WaitForSingleObject(opened, 0), WAIT_TIMEOUT);
        CloseHandle(opened);
        CloseHandle(event);
    }

    void unnamedEvents_data()
    {
        QTest::addColumn<bool>("manualReset");
        QTest::addColumn<bool>("initial");
        QTest::addColumn<QList<DWORD>>("results"); // three waits after one set
        QTest::newRow("auto") << false << false << QList<DWORD>{WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_TIMEOUT};
        // Starts set and is set once more. An event holds a state and not a count, so still only
        // the first of three waits gets through.
        QTest::newRow("auto, set twice") << false << true << QList<DWORD>{WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_TIMEOUT};
        QTest::newRow("manual") << true << false << QList<DWORD>{WAIT_OBJECT_0, WAIT_OBJECT_0, WAIT_OBJECT_0};
    }
    void unnamedEvents()
    {
        QFETCH(bool, manualReset);
        QFETCH(bool, initial);
        QFETCH(QList<DWORD>, results);
        HANDLE event = CreateEventW(nullptr, manualReset, initial, nullptr);
        QVERIFY(event);
        QVERIFY(SetEvent(event));
        QList<DWORD> got;
        for (int i = 0; i < 3; ++i)
            got << WaitForSingleObject(event, 10);
        QCOMPARE(got, results);
        QVERIFY(CloseHandle(event));
        // The handle is no longer valid: closing it again fails, and a wait returns WAIT_FAILED at
        // once instead of timing out.
        QVERIFY(!CloseHandle(event));
        QCOMPARE(WaitForSingleObject(event, 0), WAIT_FAILED);
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }

    void waitForMultipleGivesTheIndexThatFired()
    {
        auto options = readOptions(20, 1024);
        HANDLE queue = CreateMsgQueue(u"Incoming", &options);
        QVERIFY(queue);
        HANDLE stop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        // The order fixes the results below: the queue is index 0 and the stop event index 1.
        const HANDLE both[] = {queue, stop};
        QCOMPARE(WaitForMultipleObjects(2, both, FALSE, 20), WAIT_TIMEOUT);

        QProcess writer;
        writer.start(helper(), {"write-queue", "Incoming", "hello"});
        // A queue's read handle counts as signalled while a message is in it, so it can be waited
        // on together with an event.
        QCOMPARE(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0);
        QVERIFY(writer.waitForFinished(10000));
        char buffer[1024];
        DWORD read = 0, flags = 1;
        QVERIFY(ReadMsgQueue(queue, buffer, sizeof buffer, &read, 0, &flags));
        QCOMPARE(QByteArray(buffer, int(read)), QByteArray("hello"));
        // The queue held one message, so a second read with a timeout of 0 fails at once with
        // ERROR_TIMEOUT.
        QVERIFY(!ReadMsgQueue(queue, buffer, sizeof buffer, &read, 0, &flags));
        QCOMPARE(GetLastError(), DWORD(ERROR_TIMEOUT));

        SetEvent(stop);
        QCOMPARE(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0 + 1);
        CloseHandle(stop);
        QVERIFY(CloseMsgQueue(queue));
    }

    // Asks for 100000 messages and expects a working queue that holds fewer, instead of a failed
    // creation.
    void queueLengthIsClampedNotRefused()
    {
        auto options = readOptions(100000, 1024);
        HANDLE reader = CreateMsgQueue(u"Long", &options);
        QVERIFY(reader);
        MSGQUEUEOPTIONS writeOptions = {sizeof(MSGQUEUEOPTIONS), 0, 0, 0, FALSE};
        HANDLE writer = CreateMsgQueue(u"Long", &writeOptions);
        QVERIFY(writer);
        // The writer joined the reader's queue by name; its own zero limits do not matter.
        QCOMPARE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
        int written = 0;
        char byte = 'x';
        // Nothing is read meanwhile, and with a timeout of 0 a full queue fails the write, so the
        // count is the real capacity. The bound ends the loop even if the queue never fills.
        while (written < 100000 && WriteMsgQueue(writer, &byte, 1, 0, 0))
            ++written;
        QVERIFY(written >= 1);
        QVERIFY(written < 100000);
        CloseMsgQueue(writer);
        CloseMsgQueue(reader);
    }

    void powerBroadcastReachesRegisteredQueues()
    {
        auto options = readOptions(20, 1024);
        HANDLE queue = CreateMsgQueue(u"PowerEventWaitQueue", &options);
        QVERIFY(queue);
        // The second argument is a mask: only messages with one of these bits are sent to the
        // queue.
        HANDLE notification = RequestPowerNotifications(queue, PBT_TRANSITION | PBT_RESUME);
        QVERIFY(notification);

        QProcess sender;
        // The extra 4 has to come through as given, which shows that flags are passed on whole.
        sender.start(helper(), {"power", QString::number(PBT_TRANSITION), QString::number(POWER_STATE_ON | 4)});
        QVERIFY(sender.waitForFinished(10000));
        // The helper prints how many queues the broadcast reached.
        QCOMPARE(sender.readAll().trimmed(), QByteArray("1"));
        QCOMPARE(WaitForSingleObject(queue, 10000), WAIT_OBJECT_0);
        alignas(POWER_BROADCAST) char buffer[1024];
        DWORD read = 0, flags = 0;
        QVERIFY(ReadMsgQueue(queue, buffer, sizeof buffer, &read, 0, &flags));
        const auto *power = reinterpret_cast<const POWER_BROADCAST *>(buffer);
        QCOMPARE(power->Message, DWORD(PBT_TRANSITION));
        QCOMPARE(power->Flags, DWORD(POWER_STATE_ON | 4));

        // Messages the registration does not ask for are not sent.
        sender.start(helper(), {"power", QString::number(PBT_POWERINFOCHANGE), "0"});
        QVERIFY(sender.waitForFinished(10000));
        QCOMPARE(sender.readAll().trimmed(), QByteArray("0"));

        QCOMPARE(StopPowerNotifications(notification), DWORD(ERROR_SUCCESS));
        // The same kind of message that arrived before, so the 0 is due to the stopped
        // registration and not to the mask.
        sender.start(helper(), {"power", QString::number(PBT_TRANSITION), "0"});
        QVERIFY(sender.waitForFinished(10000));
        QCOMPARE(sender.readAll().trimmed(), QByteArray("0"));
        // The first message was read above, so an empty queue shows that neither later broadcast
        // arrived.
        QCOMPARE(WaitForSingleObject(queue, 20), WAIT_TIMEOUT);
        CloseMsgQueue(queue);
    }
};

QTEST_GUILESS_MAIN(tst_Events)
#include "tst_events.moc"
