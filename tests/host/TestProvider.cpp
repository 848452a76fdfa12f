// A provider for the host tests. Every call is appended as one line to the
// file named by TEST_PROVIDER_LOG, so the test can read it after the
// provider is gone and whatever thread wrote it.
#include <Application.h>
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
        QString text = QStringLiteral(TEST_PROVIDER_TAG ":%1:%2").arg(index).arg(args->count);
        for (int i = 0; i < args->count; ++i)
            text += QLatin1Char(':') + args->values[i].toString();
        return QScriptValue(text);
    }

private:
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
