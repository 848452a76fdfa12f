#include "SampleProvider.h"

#include <IApplication.h>
#include <KlObject.h>

#include <QTime>

QString SampleProvider::Name()
{
    return QStringLiteral("sample");
}

void SampleProvider::Initialize(IApplication *app)
{
    application = app;
    app->RegisterFunction(this, QStringLiteral("time"), false, true, Time);
    app->RegisterFunction(this, QStringLiteral("note"), false, false, Note);
    app->RegisterFunction(this, QStringLiteral("toggle"), true, false, Toggle);
    // The orientation sample reads the sensor, which scripts get only
    // when a provider allows it.
    app->setSensorsEnabled(true);
}

void SampleProvider::OnEndInitialize()
{
}

void SampleProvider::OnStarted()
{
    application->Load(QStringLiteral("widgets/sample.xml"), QStringLiteral("demo"), true, nullptr);
}

void SampleProvider::CleanUp()
{
}

void SampleProvider::Invoke(int index, ProviderCallArgs *args)
{
    switch (index) {
    case Note: {
        // May run on the command thread: only values that need no engine are
        // read here, and script state is reached by posting.
        const QString text = args->count > 0 ? args->values[0].toString() : QString();
        QString event = QStringLiteral("SampleNoted");
        application->RaiseEvent(event, {QScriptValue(text), QScriptValue(++notes)});
        break;
    }
    case Toggle: {
        // Runs on the GUI thread: the argument is a widget object.
        auto *object = args->count > 0 ? qobject_cast<KlObject *>(args->values[0].toQObject()) : nullptr;
        if (object)
            object->setOpacity(object->getOpacity() < 1.0 ? 1.0 : 0.5);
        break;
    }
    default:
        break;
    }
}

QScriptValue SampleProvider::InvokeRet(int index, ProviderCallArgs *)
{
    if (index == Time)
        return QScriptValue(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    return QScriptValue();
}
