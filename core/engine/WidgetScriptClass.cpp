#include "WidgetScriptClass.h"

#include "KlObject.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QScriptClassPropertyIterator>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValueIterator>

namespace {

const QString kDeletedMember = QStringLiteral("cannot access member `%1' of deleted QObject");

const QScriptEngine::QObjectWrapOptions kWrapOptions =
    QScriptEngine::ExcludeChildObjects | QScriptEngine::ExcludeDeleteLater;

// Calls a function of QtScript's QObject prototype with the wrapper as
// `this`, which it needs, when called on the object scripts hold.
QScriptValue callWithWrapper(QScriptContext *context, QScriptEngine *)
{
    const QScriptValue wrapper = WidgetScriptClass::toPluginForm(context->thisObject());
    return context->callee().data().call(wrapper, context->argumentsObject());
}

// Enumerates the members as the wrapper does, after the object's own names.
// Names a plug-in wrote on the wrapper itself are left out: scripts do not see them.
class MemberIterator : public QScriptClassPropertyIterator
{
public:
    MemberIterator(const QScriptValue &object, const QSet<QScriptString> &members, const QObject *target)
        : QScriptClassPropertyIterator(object)
    {
        const QList<QByteArray> dynamicNames = target->dynamicPropertyNames();
        QScriptValueIterator it(object.data());
        while (it.hasNext()) {
            it.next();
            if (members.contains(it.scriptName()) || dynamicNames.contains(it.name().toLatin1()))
                names << it.scriptName();
        }
    }

    bool hasNext() const override { return position < names.size(); }
    void next() override { ++position; }
    bool hasPrevious() const override { return position > 0; }
    void previous() override { --position; }
    void toFront() override { position = 0; }
    void toBack() override { position = names.size(); }
    QScriptString name() const override { return names.at(position - 1); }

private:
    QList<QScriptString> names;
    int position = 0;
};

} // namespace

WidgetScriptClass::WidgetScriptClass(QScriptEngine *engine)
    : QObject(engine)
    , QScriptClass(engine)
{
    parentHandle = engine->toStringHandle(QStringLiteral("parent"));
    rootHandle = engine->toStringHandle(QStringLiteral("root"));
    mainHandle = engine->toStringHandle(QStringLiteral("main"));
    QObject probe;
    qobjectPrototype = engine->newQObject(&probe).prototype();
}

QScriptValue WidgetScriptClass::newObject(QObject *target, QScriptValue *wrapper)
{
    Kind &kind = kindOf(target->metaObject());
    QScriptValue object = engine()->newObject(this);
    if (!kind.prototype.isValid()) {
        // The first object of a class learns the prototype QtScript picks
        // for it (a default prototype of the class or of a base, or the
        // QObject prototype).
        *wrapper = engine()->newQObject(target, QScriptEngine::QtOwnership, kWrapOptions);
        learnPrototype(kind, wrapper->prototype());
        wrapper->setPrototype(object);
    } else {
        // Turning a plain object into the wrapper spares the search for that
        // prototype by class name, and the engine's per-object bookkeeping
        // that a script's first connect makes anyway.
        QScriptValue plain = engine()->newObject();
        plain.setPrototype(object);
        *wrapper = engine()->newQObject(plain, target, QScriptEngine::QtOwnership, kWrapOptions);
    }
    object.setData(*wrapper);
    targets[object.objectId()] = Target{target, &kind};
    return object;
}

bool WidgetScriptClass::isWidgetObject(const QScriptValue &value)
{
    return value.isObject() && dynamic_cast<WidgetScriptClass *>(value.scriptClass());
}

void WidgetScriptClass::forget(QScriptValue &object, QObject *target)
{
    auto *widgetClass = isWidgetObject(object) ? static_cast<WidgetScriptClass *>(object.scriptClass()) : nullptr;
    if (!widgetClass)
        return;
    widgetClass->targets.erase(object.objectId());
    // Replacing the class spares removing the names scripts gave the
    // object one by one: the wrapper refuses them all once its object is gone.
    widgetClass->engine()->newQObject(object, target, QScriptEngine::QtOwnership, kWrapOptions);
}

QScriptValue WidgetScriptClass::toPluginForm(const QScriptValue &value)
{
    return isWidgetObject(value) ? value.data() : value;
}

QScriptValue WidgetScriptClass::toScriptForm(const QScriptValue &value)
{
    if (!value.isQObject())
        return value;
    KlObject *object = qobject_cast<KlObject *>(value.toQObject());
    // Only the object's own wrapper stands for it; any other stays as it is.
    if (!object || !object->scriptValue.strictlyEquals(value) || !object->scriptObject.isValid())
        return value;
    return object->scriptObject;
}

WidgetScriptClass::Kind &WidgetScriptClass::kindOf(const QMetaObject *metaObject)
{
    auto it = kinds.find(metaObject);
    if (it != kinds.end())
        return it->second;
    // What the wrapper answers: scriptable properties and every method that
    // is not private, by name and by signature; deleteLater stays hidden.
    QSet<QScriptString> names;
    QScriptEngine *script = engine();
    for (int i = 0; i < metaObject->propertyCount(); ++i) {
        const QMetaProperty property = metaObject->property(i);
        if (property.isScriptable())
            names.insert(script->toStringHandle(QString::fromLatin1(property.name())));
    }
    for (int i = 0; i < metaObject->methodCount(); ++i) {
        const QMetaMethod method = metaObject->method(i);
        if (method.access() == QMetaMethod::Private || method.name() == "deleteLater")
            continue;
        names.insert(script->toStringHandle(QString::fromLatin1(method.name())));
        names.insert(script->toStringHandle(QString::fromLatin1(method.methodSignature())));
    }
    return kinds.emplace(metaObject, Kind{names, QScriptValue(), {}}).first->second;
}

void WidgetScriptClass::learnPrototype(Kind &kind, const QScriptValue &prototype)
{
    kind.prototype = prototype;
    const QScriptValue objectPrototype = engine()->globalObject().property(QStringLiteral("Object")).property(
        QStringLiteral("prototype"));
    for (QScriptValue level = prototype; level.isObject() && !level.strictlyEquals(objectPrototype);
         level = level.prototype()) {
        QScriptValueIterator it(level);
        while (it.hasNext()) {
            it.next();
            if (!kind.members.contains(it.scriptName()) && it.name() != QLatin1String("deleteLater"))
                kind.inherited.insert(it.scriptName());
        }
    }
}

QScriptClass::QueryFlags WidgetScriptClass::queryProperty(const QScriptValue &object, const QScriptString &name,
                                                          QueryFlags flags, uint *id)
{
    *id = MemberId;
    const Target *entry = targetOf(object);
    const QObject *target = entry ? entry->object.data() : nullptr;
    // Every name of a deleted object gives the wrapper's error, as before.
    if (!target)
        return flags & (HandlesReadAccess | HandlesWriteAccess);
    const Kind &kind = *entry->kind;
    if (kind.members.contains(name))
        return flags & (HandlesReadAccess | HandlesWriteAccess);
    // Dynamic properties of the QObject are answered by the wrapper too.
    if (!target->dynamicPropertyNames().isEmpty()
        && target->dynamicPropertyNames().contains(name.toString().toLatin1()))
        return flags & (HandlesReadAccess | HandlesWriteAccess);
    // The prototype's names are answered here rather than by giving every
    // object that prototype: a prototype set on each object gives each a
    // structure of its own, copied again on each name added. QtScript looks
    // at the object's own names before asking, so an own name still wins.
    if ((flags & HandlesReadAccess) && kind.inherited.contains(name)) {
        *id = InheritedId;
        return HandlesReadAccess;
    }
    return QueryFlags();
}

const WidgetScriptClass::Target *WidgetScriptClass::targetOf(const QScriptValue &object) const
{
    const auto it = targets.find(object.objectId());
    return it == targets.end() ? nullptr : &it->second;
}

QScriptValue WidgetScriptClass::inheritedProperty(const QScriptValue &object, const QScriptString &name)
{
    const Target *entry = targetOf(object);
    const QScriptValue value = entry && entry->object ? entry->kind->prototype.property(name) : QScriptValue();
    if (!value.isFunction() || !value.strictlyEquals(qobjectPrototype.property(name)))
        return value;
    QScriptValue &forwarder = forwarders[name];
    if (!forwarder.isValid()) {
        forwarder = engine()->newFunction(callWithWrapper);
        forwarder.setData(value);
    }
    return forwarder;
}

QScriptValue WidgetScriptClass::property(const QScriptValue &object, const QScriptString &name, uint id)
{
    if (id == InheritedId)
        return inheritedProperty(object, name);
    const QScriptValue wrapper = object.data();
    if (!wrapper.toQObject())
        return engine()->currentContext()->throwError(kDeletedMember.arg(name.toString()));
    const qint64 objectId = object.objectId();
    if (resolvingObject == objectId && resolvingName == name)
        return QScriptValue();
    const qint64 outerObject = resolvingObject;
    const QScriptString outerName = resolvingName;
    resolvingObject = objectId;
    resolvingName = name;
    const QScriptValue value = wrapper.property(name);
    resolvingObject = outerObject;
    resolvingName = outerName;
    return value;
}

void WidgetScriptClass::setProperty(QScriptValue &object, const QScriptString &name, uint, const QScriptValue &value)
{
    QScriptValue wrapper = object.data();
    if (!wrapper.toQObject()) {
        engine()->currentContext()->throwError(kDeletedMember.arg(name.toString()));
        return;
    }
    wrapper.setProperty(name, value);
}

QScriptValue::PropertyFlags WidgetScriptClass::propertyFlags(const QScriptValue &object, const QScriptString &name,
                                                             uint id)
{
    if (id == InheritedId)
        return QScriptValue::SkipInEnumeration;
    return object.data().propertyFlags(name);
}

QScriptClassPropertyIterator *WidgetScriptClass::newIterator(const QScriptValue &object)
{
    const Target *entry = targetOf(object);
    if (!entry || !entry->object)
        return nullptr;
    return new MemberIterator(object, entry->kind->members, entry->object);
}

QString WidgetScriptClass::name() const
{
    return QStringLiteral("KlObject");
}
