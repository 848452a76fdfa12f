/*
 * Diverts the messages of one logging category into a list for as long as the object lives, and
 * passes the others to the handler that was there before. A message handler is a plain function,
 * so the state is static. Only one object may live at a time: a second would store handle() as the
 * previous handler, which would then call itself without end.
 */
#ifndef KELVANE_CORELOGCAPTURE_H
#define KELVANE_CORELOGCAPTURE_H

#include <QLoggingCategory>
#include <QStringList>

// The messages of the "kelvane.core" category while it lives. `enabled`
// turns the category's debug output on, as QT_LOGGING_RULES would.
class CoreLogCapture
{
public:
    explicit CoreLogCapture(bool enabled)
    {
        // The list outlives the object, so each capture starts by emptying it.
        lines().clear();
        if (enabled)
            QLoggingCategory::setFilterRules(QStringLiteral("kelvane.core.debug=true"));
        previous() = qInstallMessageHandler(&CoreLogCapture::handle);
    }
    ~CoreLogCapture()
    {
        qInstallMessageHandler(previous());
        QLoggingCategory::setFilterRules(QString());
    }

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
        if (context.category && qstrcmp(context.category, "kelvane.core") == 0)
            lines() << message;
        else if (previous())
            previous()(type, context, message);
    }
};

#endif
