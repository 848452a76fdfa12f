/*
 * Declares the slots through which script reaches the providers by name; a provider's arguments
 * are not parameters here but are read from the calling script's context.
 */
#ifndef KELVANE_APPSCRIPTPROXY_H
#define KELVANE_APPSCRIPTPROXY_H

#include <QObject>
#include <QScriptValue>
#include <QString>

class Application;
class ProviderCallArgs;

// The script gateway "ScriptProxy" that the provider stubs call.
class AppScriptProxy : public QObject
{
    Q_OBJECT

public:
    explicit AppScriptProxy(Application *application);

public slots:
    void Invoke(QString providerName, int index, bool usesKlOBjects);
    QScriptValue InvokeRet(QString providerName, int index);
    bool isVGA();

private:
    ProviderCallArgs *callerArguments(bool forOtherThread);

    // Not owned; Application deletes this proxy in CleanUp.
    Application *application;
};

#endif
