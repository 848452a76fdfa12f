#ifndef KELVANE_WIDGETSCRIPTCLASS_H
#define KELVANE_WIDGETSCRIPTCLASS_H

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QScriptClass>
#include <QScriptString>
#include <QSet>

#include <unordered_map>

class KlObject;

// The class of the objects through which scripts see widget objects. The
// members of the object's class (its properties, slots and signals, plug-in
// kinds included) are answered by the object's QObject wrapper, the object's
// data; every other name lives in the script object's own storage. So a
// write of a name that is no member, or a lookup of a handler that does not
// exist, never searches the class's methods, as the wrapper does. The names
// of the prototype QtScript gives the class's wrapper (QObject's toString,
// findChild and findChildren, or a plug-in's default prototype for its kind)
// read as the wrapper's unless the object has its own.
//
// The wrapper's prototype is the script object, so native code holding the
// wrapper (KlObject::scriptValue, provider arguments, the application's
// results) reads every name scripts set. A name written on the wrapper
// itself stays there: scripts do not see it. `toPluginForm` and
// `toScriptForm` turn one form into the other where values cross.
class WidgetScriptClass : public QObject, public QScriptClass
{
public:
    // Owned by the script engine, so that it outlives every object of its class.
    explicit WidgetScriptClass(QScriptEngine *engine);

    // The object scripts hold for a widget object; `wrapper` receives its
    // QObject wrapper, as QScriptEngine::newQObject makes it (deleteLater
    // and child objects hidden).
    QScriptValue newObject(QObject *target, QScriptValue *wrapper);
    static bool isWidgetObject(const QScriptValue &value);

    // For an object being deleted (`target`, still alive): from then on the
    // object is the QObject wrapper of a deleted object, so every access to
    // it, and listing its names, gives that wrapper's error.
    static void forget(QScriptValue &object, QObject *target);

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
    enum { MemberId, InheritedId };

    // What is known of one class of objects, gathered on its first object.
    struct Kind {
        QSet<QScriptString> members;
        // The prototype QtScript gives the class's wrappers, and the names
        // along its chain short of Object's.
        QScriptValue prototype;
        QSet<QScriptString> inherited;
    };
    // The object behind each object of the class, by script object, and its
    // kind, so that a name's query needs no copy of the data, no QObject
    // conversion and one lookup.
    struct Target {
        QPointer<QObject> object;
        const Kind *kind;
    };
    Kind &kindOf(const QMetaObject *metaObject);
    void learnPrototype(Kind &kind, const QScriptValue &prototype);
    const Target *targetOf(const QScriptValue &object) const;
    QScriptValue inheritedProperty(const QScriptValue &object, const QScriptString &name);

    // Standard maps: their entries stay where they are, and they do not
    // rehash as they shrink while many objects go.
    std::unordered_map<const QMetaObject *, Kind> kinds;
    // The objects behind the class's objects, by script object.
    std::unordered_map<qint64, Target> targets;
    QScriptString parentHandle;
    QScriptString rootHandle;
    QScriptString mainHandle;
    // QtScript's QObject prototype, whose functions need the wrapper as `this`,
    // and the functions that call them so, by name.
    QScriptValue qobjectPrototype;
    QHash<QScriptString, QScriptValue> forwarders;
    // A member read that reaches this class again through the wrapper's
    // prototype would never end: it reads as undefined instead.
    qint64 resolvingObject = -1;
    QScriptString resolvingName;
};

#endif
