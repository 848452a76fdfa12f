// A provider for the host tests. Every call is appended as one line to the
// file named by TEST_PROVIDER_LOG, so the test can read it after the
// provider is gone and whatever thread wrote it.
#include <IApplication.h>
#include <IProvider.h>
#include <KlObject.h>

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QThread>

class TestProvider : public QObject, public IProvider
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "HLM.IProvider/1.0")
    Q_INTERFACES(IProvider)

public:
    ~TestProvider() override { log(QStringLiteral("deleted")); }

    QString Name() override { return QStringLiteral(TEST_PROVIDER_NAME); }

    void Initialize(IApplication *app) override
    {
        application = app;
        log(QStringLiteral("Initialize"));
        app->RegisterFunction(this, QStringLiteral("get"), false, true, 3);
        app->RegisterFunction(this, QStringLiteral("put"), false, false, 1);
        app->RegisterFunction(this, QStringLiteral("touch"), true, false, 2);
        app->RegisterFunction(this, QStringLiteral("ask"), false, false, 4);
        app->RegisterFunction(this, QStringLiteral("hold"), false, false, 5);
        app->RegisterFunction(this, QStringLiteral("inspect"), true, true, 6);
        app->RegisterFunction(this, QStringLiteral("same"), true, true, 7);
    }

    void OnEndInitialize() override { log(QStringLiteral("OnEndInitialize visible=%1").arg(application->isVisible())); }
    void OnStarted() override { log(QStringLiteral("OnStarted visible=%1").arg(application->isVisible())); }
    void CleanUp() override { log(QStringLiteral("CleanUp")); }

    void Invoke(int index, ProviderCallArgs *args) override
    {
        QString line = QStringLiteral("Invoke %1 %2").arg(index).arg(threadName());
        for (int i = 0; i < args->count; ++i)
            line += QLatin1Char(' ') + text(args->values[i]);
        if (index == 4) {
            // A waiting call from wherever the function runs.
            const QScriptValue answer = application->GetVariable(QStringLiteral("answer"));
            line += answer.isValid() ? QStringLiteral(" answer=") + answer.toString() : QStringLiteral(" invalid");
        }
        if (index == 5) {
            // Blocks until the test creates the file "release".
            while (!QFile::exists(application->appPath() + QStringLiteral("release")))
                QThread::msleep(10);
        }
        log(line);
    }

    QScriptValue InvokeRet(int index, ProviderCallArgs *args) override
    {
        if (index == 6)
            return inspect(args);
        if (index == 7)
            return args->count > 0 ? args->values[0] : QScriptValue();
        QString text = QStringLiteral(TEST_PROVIDER_TAG ":%1:%2").arg(index).arg(args->count);
        for (int i = 0; i < args->count; ++i)
            text += QLatin1Char(':') + args->values[i].toString();
        return QScriptValue(text);
    }

private:
    // Reads what the script set on its widget object argument, sets a name
    // of its own and hands the object back as scripts hold it.
    QScriptValue inspect(ProviderCallArgs *args)
    {
        KlObject *object = args->count > 0 ? KlObject::fromScriptValue(args->values[0]) : nullptr;
        if (!object)
            return QScriptValue();
        const QScriptValue argument = args->values[0];
        log(QStringLiteral("inspect %1 %2 %3 %4")
                .arg(argument.toQObject() == object)
                .arg(argument.property(QStringLiteral("note")).toString())
                .arg(argument.property(QStringLiteral("onDrop")).isFunction())
                .arg(object->scriptThis().property(QStringLiteral("note")).toString()));
        QString name = QStringLiteral("fromProvider");
        QScriptValue value(QStringLiteral("set"));
        object->SetProperty(name, value);
        return object->scriptThis();
    }

    // A widget object reaches a provider as its QObject wrapper.
    static QString text(const QScriptValue &value)
    {
        if (auto *object = qobject_cast<KlObject *>(value.toQObject()))
            return QStringLiteral("object:") + object->path;
        return value.toString();
    }

    QString threadName() const
    {
        return QThread::currentThread() == qApp->thread() ? QStringLiteral("gui") : QStringLiteral("worker");
    }

    void log(const QString &line)
    {
        QFile file(QString::fromLocal8Bit(qgetenv("TEST_PROVIDER_LOG")));
        if (file.open(QIODevice::Append))
            file.write(QStringLiteral(TEST_PROVIDER_TAG " %1\n").arg(line).toUtf8());
    }

    IApplication *application = nullptr;
};

#include "TestProvider.moc"
