// A plug-in whose root object does not implement the provider interface.
#include <QObject>
#include <QtPlugin>

class NotAProvider : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "HLM.IProvider/1.0")
};

#include "NotAProvider.moc"
