#ifndef KELVANE_RENDERENGINE_H
#define KELVANE_RENDERENGINE_H

#include "KelvaneExport.h"
#include "Orientation.h"
#include "ResourceManager.h"

#include <QGraphicsScene>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QScriptEngine>
#include <QScriptProgram>
#include <QScriptString>
#include <QScriptValue>
#include <QStringList>

class QGraphicsTextItem;
class QGraphicsView;
class QTimeLine;
class QTimerEvent;
class EventHandlerItem;
class KlObject;
class KlObjectParser;
class ScriptTimerItem;
class Sensor;
class Vibrator;
class WidgetScriptClass;

// Where a script's text stands, named in the log when it does not parse:
// its file, the line of that file the text begins on and, for an inline
// script of an object file, the element of the object whose script it is.
struct ScriptPlace {
    QString file;
    QString element;
    int firstLine = 1;
};

class KELVANE_EXPORT RenderEngine : public QObject
{
    Q_OBJECT

    friend class KlObject;
    friend class KlObjectParser;
    friend class KlObjectParserErrorHandler;
    friend class KlGraphicEventObjectBase;
    friend class KlLayoutGroup;
    friend class KlSpinGroup;
    friend class RenderEngineTestAccess;

public:
    enum Gestures { GestureDown = 1, GestureUp = 2, GestureRight = 3, GestureLeft = 4 };

    static RenderEngine *Instance;
    static QString AppPath;
    static float gestureModifier;
    static const int zValueThreshold;
    static int VibrateEventType;

    RenderEngine();
    ~RenderEngine() override;

    static RenderEngine *getInstance();
    static QString getAppPath();
    static void setAppPath(QString &path);

    // Registry (object lookup, tree moves, depth).
    KlObject *FindObject(QString &path);
    KlObject *FindObject(KlObject *from, QString &relativePath);
    void Reparent(KlObject *object, KlObject *newParent);
    void BringToFront(KlObject *object);
    float NextHighestDepth(KlObject *object);
    void raiseOnLoad(KlObject *object);

    // Loading and removal.
    KlObject *Load(QString file, KlObject *parent, QString id, bool raiseOnLoad, void *userData);
    KlObject *Load(QString file, QString id, bool raiseOnLoad, void *userData);
    void Remove(KlObject *object, bool callOnUnload);
    void Unload();

    // Script calls and variables.
    QScriptValue CallFunction(QString name, QList<QScriptValue> arguments);
    QScriptValue CallFunction(KlObject *object, QString name, QList<QScriptValue> arguments);
    QScriptValue CallFunction(QScriptValue thisObject, QScriptValue function, QList<QScriptValue> arguments);
    QScriptValue GetVariable(QString name);
    QScriptValue GetVariable(KlObject *object, QString name);
    void SetVariable(QString name, QScriptValue value);
    void SetVariable(KlObject *object, QString name, QScriptValue value);
    QScriptValue CreateClass(QString name, QObject *object, QScriptValue::PropertyFlags flags,
                             QScriptEngine::ValueOwnership ownership);

    // Timers, time lines, suspend and resume.
    void TimeLineCreated(QTimeLine *timeLine);
    void TimeLineDeleted(QTimeLine *timeLine);
    void Suspend();
    void Resume();

    // Script events.
    void RaiseEvent(QString &eventName, QList<QScriptValue> arguments);

    // Sounds.
    bool playSounds();
    void setPlaySounds(bool on);
    void cacheSound(QString path);

    // Vibration and click feedback.
    void vibrate(int ms);
    bool getHapticOnClick();
    void setHapticOnClick(bool on);

    // Sensors.
    void setSensorsEnabled(bool enabled);

    bool sensorsEnabled();
    void setHapticFeedbackTime(int ms);
    int hapticFeedbackTime();
    bool loading();
    bool getDragLock();
    void setDragLock(bool v);
    QGraphicsView *view();
    void DoGesture(RenderEngine::Gestures g);

    static QScriptValue screenWidthGetter(QScriptContext *context, QScriptEngine *engine);
    static QScriptValue screenHeightGetter(QScriptContext *context, QScriptEngine *engine);
    static QScriptValue dragLockedGetter(QScriptContext *context, QScriptEngine *engine);
    static QScriptValue dragLockedSetter(QScriptContext *context, QScriptEngine *engine);

    QGraphicsScene scene;
    QScriptEngine scriptEngine;
    ResourceManager resourceManager;

signals:
    void Suspended();
    void Resumed();
    void Gesture(int g);
    void dragLockChanging(bool v);

public slots:
    void registerEventHandler(QScriptValue klObject, QScriptValue function, QString evtName);
    void unregisterEventHandler(QScriptValue klObject, QString evtName);
    QScriptValue setInterval(QScriptValue expression, int delay, bool stopOnSuspend, QScriptValue context);
    QScriptValue setInterval(QScriptValue expression, int delay, bool stopOnSuspend);
    QScriptValue setInterval(QScriptValue expression, int delay);
    QScriptValue clearInterval(int timerId);
    QScriptValue setTimeout(QScriptValue expression, int delay, QScriptValue context);
    QScriptValue setTimeout(QScriptValue expression, int delay);
    QScriptValue clearTimeout(int timerId);
    QScriptValue loadObject(QString fileName, QScriptValue parent, QString Id);
    void unloadObject(QScriptValue obj);
    void bringToFront(QScriptValue o);
    qreal nextHighestDepth(QScriptValue o);
    void alert(QString text, QString title);
    void alert(QString text);
    QString appPath();
    QScriptValue formatDate(QScriptValue d, QScriptValue format);
    bool enableSensors(bool v);
    void getVector(QScriptValue v);
    int getOrientation();
    void registerOrientationEventHandler(QScriptValue object, QScriptValue function);
    void unregisterOrientationEventHandler(QScriptValue object);

protected slots:
    void orientationChanged(Orientation o);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void InitalizeScripting(KlObject *object);
    void UnInitalizeScripting(KlObject *object);
    bool IdIsValid(QString &id, KlObject *parent);
    QString GenerateId(KlObject *parent);
    int FindChildIndex(KlObject *object, QString id);
    KlObject *FindChild(KlObject *object, QString id);
    void UpdateParents(KlObject *object, KlObject *root, KlObject *main, KlObject *formerRoot);
    void FileByPath(KlObject *object);
    void UnfileByPath(KlObject *object);
    void NameSameIdSibling(QScriptValue holder, KlObject *parent, KlObject *leaving, const QString &path);
    void RemoveUnfiledTops();
    void RemoveLoosePictures(KlObject *parent);
    bool RemovalBegun(KlObject *object) const;
    void ShowLoadError(const QString &fileName, const QString &message);
    void DropLoadErrors();

    void Execute(KlObject *object, QString script, QString fileName, const ScriptPlace &place = ScriptPlace());
    QScriptProgram compiledScript(const QString &script, const QString &fileName);
    void ExecuteFromFile(KlObject *object, QString fileName);
    void CreateFunction(KlObject *object, QString &name, QString body, const ScriptPlace &place = ScriptPlace());
    void CreateFunctionFromFile(KlObject *object, QString &name, QString fileName);
    // The value form of CallFunction for a `this` known to be alive.
    QScriptValue CallFunctionOfLive(const QScriptValue &thisObject, const QScriptValue &function,
                                    const QList<QScriptValue> &arguments);
    // CallFunction for a plain handler name already made a script string.
    QScriptValue CallHandler(KlObject *object, const QScriptString &name, const QList<QScriptValue> &arguments);

    void cacheSounds();

    void RunTimer(const ScriptTimerItem &timer);
    bool ClearTimer(QHash<int, ScriptTimerItem *> &timers, int timerId);
    void DropAllTimers();
    void DropEventHandlers(KlObject *object);
    void DropAllEventHandlers();

    QHash<QString, KlObject *> topLevelObjects;
    QHash<QString, KlObject *> objectsByPath;
    QHash<int, ScriptTimerItem *> intervals;
    QHash<int, ScriptTimerItem *> timeouts;
    QHash<QTimeLine *, QTimeLine *> liveTimeLines;
    bool suspended;
    QList<QTimeLine *> pausedTimeLines;
    bool dragLock;
    // Guarded: the view that was first may close while the scene lives on.
    QPointer<QGraphicsView> firstView;
    bool isLoading;
    QHash<QString, QHash<KlObject *, EventHandlerItem *> *> eventRegistry;
    Vibrator *vibrator;
    bool hapticOnClick;
    int hapticFeedbackMs;
    bool soundsOn;
    QStringList preloadedSounds;
    bool sensorsAllowed;
    int sensorUsers;
    Sensor *sensor;

    // Bound objects whose path a later object with the same path took
    // (siblings may share an id), newest first; each is filed again when
    // the object above it leaves the path.
    QMultiHash<QString, KlObject *> shadowedByPath;
    // Pictures loaded under a parent: no table holds them, but Unload removes them.
    QList<QPointer<KlObject>> loosePictures;
    // Objects whose removal is under way, so that a nested Remove returns at once.
    QSet<KlObject *> beingRemoved;
    // Set while Unload removes the top-level objects, whose "onUnload" may not load anew.
    bool unloading = false;
    // The error text shown in the scene for each object file that failed to load.
    QHash<QString, QGraphicsTextItem *> loadErrors;
    // The scene size read once when an object file's reading began; without a
    // scene rectangle every read walks all items. Null outside a read.
    const QSizeF *readingSceneSize = nullptr;
    // The class of the objects that scripts see for widget objects; the
    // script engine owns it.
    WidgetScriptClass *widgetClass = nullptr;
    // Compiled inline and file scripts, by text and file name.
    QHash<QPair<QString, QString>, QScriptProgram> compiledScripts;
    // The handlers every load and removal looks up, as script strings made once.
    QScriptString onLoadName;
    QScriptString onUnloadName;
};

#endif
