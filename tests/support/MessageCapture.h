#ifndef KELVANE_MESSAGECAPTURE_H
#define KELVANE_MESSAGECAPTURE_H

#include <QStringList>
#include <QtGlobal>

// Collects the messages that Filter::takes(context, message) picks while it
// lives; the others go on to the handler installed before it.
template <typename Filter>
class MessageCapture
{
public:
    MessageCapture()
    {
        lines().clear();
        previous() = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture() { qInstallMessageHandler(previous()); }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (Filter::takes(context, message))
            lines() << message;
        else if (previous())
            previous()(type, context, message);
    }
};

#endif
