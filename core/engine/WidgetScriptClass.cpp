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

// The wrapper's own toString, so that a widget object reads as before.
QScriptValue widgetToString(QScriptContext *context, QScriptEngine *)
{
    const QScriptValue wrapper = WidgetScriptClass::wrapperOf(context->thisObject());
    if (!wrapper.isValid())
        return QStringLiteral("[object Object]");
    return wrapper.property(QStringLiteral("toString")).call(wrapper);
}

// Enumerates the members as the wrapper does, after the object's own names.
class MemberIterator : public QScriptClassPropertyIterator
{
public:
    explicit MemberIterator(const QScriptValue &object)
        : QScriptClassPropertyIterator(object)
    {
        QScriptValueIterator it(object.data());
        while (it.hasNext()) {
            it.next();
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
    toStringHandle = engine->toStringHandle(QStringLiteral("toString"));
    toStringFunction = engine->newFunction(widgetToString);
}

QScriptValue WidgetScriptClass::newWrapper(QObject *object)
{
    const QScriptEngine::QObjectWrapOptions options =
        QScriptEngine::ExcludeChildObjects | QScriptEngine::ExcludeDeleteLater;
    Kind &kind = kindOf(object->metaObject());
    if (!kind.wrapperPrototype.isValid()) {
        // The first object of a class learns the prototype QtScript picks
        // for it (a default prototype of the class or of a base, or the
        // QObject prototype).
        const QScriptValue wrapper = engine()->newQObject(object, QScriptEngine::QtOwnership, options);
        kind.wrapperPrototype = wrapper.prototype();
        return wrapper;
    }
    // Turning a plain object into the wrapper spares the search for that
    // prototype by class name, and the engine's per-object bookkeeping
    // that a script's first connect makes anyway.
    QScriptValue plain = engine()->newObject();
    plain.setPrototype(kind.wrapperPrototype);
    return engine()->newQObject(plain, object, QScriptEngine::QtOwnership, options);
}

QScriptValue WidgetScriptClass::newObject(const QScriptValue &wrapper)
{
    const QScriptValue object = engine()->newObject(this, wrapper);
    targets.insert(object.objectId(), wrapper.toQObject());
    return object;
}

bool WidgetScriptClass::isWidgetObject(const QScriptValue &value)
{
    return value.isObject() && dynamic_cast<WidgetScriptClass *>(value.scriptClass());
}

QScriptValue WidgetScriptClass::wrapperOf(const QScriptValue &value)
{
    return isWidgetObject(value) ? value.data() : QScriptValue();
}

void WidgetScriptClass::forgetOwnNames(QScriptValue &object)
{
    auto *widgetClass = isWidgetObject(object) ? static_cast<WidgetScriptClass *>(object.scriptClass()) : nullptr;
    if (!widgetClass)
        return;
    // The members are the wrapper's: only the names in the object's own storage go.
    widgetClass->ownNamesOnly = true;
    QScriptValueIterator it(object);
    while (it.hasNext()) {
        it.next();
        it.remove();
    }
    widgetClass->ownNamesOnly = false;
    widgetClass->targets.remove(object.objectId());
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
        return it.value();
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
    return kinds.insert(metaObject, Kind{names, QScriptValue()}).value();
}

QScriptClass::QueryFlags WidgetScriptClass::queryProperty(const QScriptValue &object, const QScriptString &name,
                                                          QueryFlags flags, uint *id)
{
    *id = MemberId;
    const QObject *target = targetOf(object);
    // Every name of a deleted object gives the wrapper's error, as before.
    if (!target)
        return flags & (HandlesReadAccess | HandlesWriteAccess);
    if (kindOf(target->metaObject()).members.contains(name))
        return flags & (HandlesReadAccess | HandlesWriteAccess);
    // Dynamic properties of the QObject are answered by the wrapper too.
    if (!target->dynamicPropertyNames().isEmpty()
        && target->dynamicPropertyNames().contains(name.toString().toLatin1()))
        return flags & (HandlesReadAccess | HandlesWriteAccess);
    // toString reads as the wrapper's unless a script gave the object its
    // own. Answering it here rather than from a prototype keeps every object
    // on the engine's shared structure: a prototype of its own would give
    // each object a structure of its own, copied again on each name added.
    if (name == toStringHandle && (flags & HandlesReadAccess) && !probingOwnToString) {
        probingOwnToString = true;
        const bool ownToString = object.property(name, QScriptValue::ResolveLocal).isValid();
        probingOwnToString = false;
        if (!ownToString) {
            *id = ToStringId;
            return HandlesReadAccess;
        }
    }
    return QueryFlags();
}

QObject *WidgetScriptClass::targetOf(const QScriptValue &object) const
{
    const auto it = targets.constFind(object.objectId());
    return it == targets.constEnd() ? nullptr : it.value().data();
}

QScriptValue WidgetScriptClass::property(const QScriptValue &object, const QScriptString &name, uint id)
{
    if (id == ToStringId)
        return toStringFunction;
    const QScriptValue wrapper = object.data();
    if (!wrapper.toQObject())
        return engine()->currentContext()->throwError(kDeletedMember.arg(name.toString()));
    return wrapper.property(name);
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
    if (id == ToStringId)
        return QScriptValue::SkipInEnumeration;
    return object.data().propertyFlags(name);
}

QScriptClassPropertyIterator *WidgetScriptClass::newIterator(const QScriptValue &object)
{
    return !ownNamesOnly && object.data().toQObject() ? new MemberIterator(object) : nullptr;
}

QString WidgetScriptClass::name() const
{
    return QStringLiteral("KlObject");
}
