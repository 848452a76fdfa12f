#ifndef KELVANE_WIDGETSCRIPTCLASS_H
#define KELVANE_WIDGETSCRIPTCLASS_H

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QScriptClass>
#include <QScriptString>
#include <QSet>

class KlObject;

// The class of the objects through which scripts see widget objects. The
// members of the object's class (its properties, slots and signals, plug-in
// kinds included) are answered by the object's QObject wrapper, the object's
// data; every other name lives in the script object's own storage. So a
// write of a name that is no member, or a lookup of a handler that does not
// exist, never searches the class's methods, as the wrapper does. toString
// reads as the wrapper's unless a script gives the object its own.
//
// Plug-ins keep seeing the wrapper (KlObject::scriptValue, provider
// arguments, the application's results); `toPluginForm` and `toScriptForm`
// turn one form into the other at those borders.
class WidgetScriptClass : public QObject, public QScriptClass
{
public:
    // Owned by the script engine, so that it outlives every object of its class.
    explicit WidgetScriptClass(QScriptEngine *engine);

    // The object's QObject wrapper, as QScriptEngine::newQObject makes it
    // (deleteLater and child objects hidden), with the same prototype.
    QScriptValue newWrapper(QObject *object);
    QScriptValue newObject(const QScriptValue &wrapper);
    static bool isWidgetObject(const QScriptValue &value);
    static QScriptValue wrapperOf(const QScriptValue &value);

    // For an object being deleted: the names scripts gave it go, so that
    // every later access gives the error of a deleted object, as the wrapper does.
    static void forgetOwnNames(QScriptValue &object);

    // The names the registry sets on every object, resolved once per engine.
    const QScriptString &parentName() const { return parentHandle; }
    const QScriptString &rootName() const { return rootHandle; }
    const QScriptString &mainName() const { return mainHandle; }

    static QScriptValue toPluginForm(const QScriptValue &value);
    static QScriptValue toScriptForm(const QScriptValue &value);

    QueryFlags queryProperty(const QScriptValue &object, const QScriptString &name, QueryFlags flags,
                             uint *id) override;
    QScriptValue property(const QScriptValue &object, const QScriptString &name, uint id) override;
    void setProperty(QScriptValue &object, const QScriptString &name, uint id, const QScriptValue &value) override;
    QScriptValue::PropertyFlags propertyFlags(const QScriptValue &object, const QScriptString &name,
                                              uint id) override;
    QScriptClassPropertyIterator *newIterator(const QScriptValue &object) override;
    QString name() const override;

private:
    // What queryProperty found a name to be, for property and propertyFlags.
    enum { MemberId, ToStringId };

    // What is known of one class of objects, gathered on its first object.
    struct Kind {
        QSet<QScriptString> members;
        QScriptValue wrapperPrototype;
    };
    Kind &kindOf(const QMetaObject *metaObject);
    QObject *targetOf(const QScriptValue &object) const;

    QHash<const QMetaObject *, Kind> kinds;
    // The object behind each object of the class, by script object, so that
    // a name's query needs no copy of the data and no QObject conversion.
    QHash<qint64, QPointer<QObject>> targets;
    QScriptString parentHandle;
    QScriptString rootHandle;
    QScriptString mainHandle;
    QScriptString toStringHandle;
    QScriptValue toStringFunction;
    bool ownNamesOnly = false;
    bool probingOwnToString = false;
};

#endif
