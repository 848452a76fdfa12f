#ifndef KELVANE_RENDERENGINETESTACCESS_H
#define KELVANE_RENDERENGINETESTACCESS_H

#include <KlObject.h>
#include <RenderEngine.h>

// Reaches the engine operations that only the object model and the
// object-file reader call.
class RenderEngineTestAccess
{
public:
    static void Execute(RenderEngine &e, KlObject *o, const QString &script, const QString &file = QString())
    {
        e.Execute(o, script, file);
    }
    static void ExecuteFromFile(RenderEngine &e, KlObject *o, const QString &file) { e.ExecuteFromFile(o, file); }
    static void CreateFunction(RenderEngine &e, KlObject *o, QString name, const QString &body)
    {
        e.CreateFunction(o, name, body);
    }
    static void CreateFunctionFromFile(RenderEngine &e, KlObject *o, QString name, const QString &file)
    {
        e.CreateFunctionFromFile(o, name, file);
    }
    static const QStringList &preloadedSounds(RenderEngine &e) { return e.preloadedSounds; }
    static const QHash<QString, KlObject *> &objectsByPath(RenderEngine &e) { return e.objectsByPath; }
    static int timerCount(RenderEngine &e) { return e.intervals.size() + e.timeouts.size(); }
    static int handlerCount(RenderEngine &e)
    {
        int count = 0;
        for (auto *handlers : qAsConst(e.eventRegistry))
            count += handlers->size();
        return count;
    }

    static void InitalizeScripting(RenderEngine &e, KlObject *o) { e.InitalizeScripting(o); }
    static void UnInitalizeScripting(RenderEngine &e, KlObject *o) { e.UnInitalizeScripting(o); }
    static bool IdIsValid(RenderEngine &e, QString id, KlObject *parent) { return e.IdIsValid(id, parent); }
    static QString GenerateId(RenderEngine &e, KlObject *parent) { return e.GenerateId(parent); }
    static int FindChildIndex(RenderEngine &e, KlObject *o, const QString &id) { return e.FindChildIndex(o, id); }
    static KlObject *FindChild(RenderEngine &e, KlObject *o, const QString &id) { return e.FindChild(o, id); }
    static QHash<QString, KlObject *> &topLevelObjects(RenderEngine &e) { return e.topLevelObjects; }
    static const QHash<QTimeLine *, QTimeLine *> &liveTimeLines(RenderEngine &e) { return e.liveTimeLines; }
};

// A widget object whose removal a test can start.
class RemovableObject : public KlObject
{
public:
    using KlObject::KlObject;
    using KlObject::scheduleForRemoval;
};

// An engine whose application directory is the build's, so the click sound loads.
inline RenderEngine *newTestEngine()
{
    QString appDir = QStringLiteral(KELVANE_APP_DIR);
    RenderEngine::setAppPath(appDir);
    return new RenderEngine();
}

// Gives the object its script value, as binding does.
inline void giveScriptValue(RenderEngine &engine, KlObject *object,
                            QScriptEngine::QObjectWrapOptions options = QScriptEngine::ExcludeChildObjects)
{
    object->scriptValue = engine.scriptEngine.newQObject(object, QScriptEngine::QtOwnership, options);
}

// Gives the object its script value and makes it a global named by its id.
// A test whose scripts must not delete the object hides deleteLater from them.
inline void publishObject(RenderEngine &engine, KlObject *object,
                          QScriptEngine::QObjectWrapOptions options = QScriptEngine::ExcludeChildObjects)
{
    giveScriptValue(engine, object, options);
    engine.scriptEngine.globalObject().setProperty(object->id, object->scriptValue);
}

// A widget object with its script value, as binding gives it one.
inline KlObject *newScriptedObject(RenderEngine &engine, const QString &id)
{
    auto *object = new KlObject(&engine);
    object->id = id;
    giveScriptValue(engine, object);
    return object;
}

// The same, published to scripts as a global named by its id.
inline KlObject *newPublishedObject(RenderEngine &engine, const QString &id)
{
    KlObject *object = newScriptedObject(engine, id);
    engine.scriptEngine.globalObject().setProperty(id, object->scriptValue);
    return object;
}

#endif
