#ifndef KELVANE_SAMPLEPROVIDER_H
#define KELVANE_SAMPLEPROVIDER_H

#include <IProvider.h>

#include <QObject>

// A small provider: a function with a result, one that may run on the
// command thread, one that takes widget objects, the sensor allowed, and
// the first widget file.
class SampleProvider : public QObject, public IProvider
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "HLM.IProvider/1.0")
    Q_INTERFACES(IProvider)

public:
    enum Function { Time = 1, Note = 2, Toggle = 3 };

    QString Name() override;
    void Initialize(IApplication *application) override;
    void OnEndInitialize() override;
    void OnStarted() override;
    void CleanUp() override;
    void Invoke(int index, ProviderCallArgs *args) override;
    QScriptValue InvokeRet(int index, ProviderCallArgs *args) override;

private:
    IApplication *application = nullptr;
    int notes = 0;
};

#endif
