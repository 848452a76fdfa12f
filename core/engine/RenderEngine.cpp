/*
 * Joins the graphics scene to the script engine and holds the settings that both sides share. The
 * constructor publishes this object to scripts as RenderEngine, copies a set of its methods to the
 * global object and adds live properties for the screen size and the drag lock. Widget objects
 * cross between C++ and scripts through one pair of converters, so scripts meet them in a single
 * form. The static property getters have no object of their own and reach the engine through
 * Instance, which the constructor sets near its end.
 */
#include "RenderEngine.h"

#include "KlObject.h"
#include "TransformationParam.h"
#include "Vibrator.h"
#include "WidgetScriptClass.h"

#include <WinUser.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGraphicsView>

RenderEngine *RenderEngine::Instance = nullptr;
QString RenderEngine::AppPath;
float RenderEngine::gestureModifier = 0.6f;
const int RenderEngine::zValueThreshold = 10000000;
int RenderEngine::VibrateEventType = 0;

namespace {

// Each name is copied from the wrapper to the global object, so a script can write alert(...) as
// well as RenderEngine.alert(...). A name listed here must be a method that scripts can see on the
// engine.
const char *const kWrapperMethods[] = {
    "setInterval",
    "clearInterval",
    "setTimeout",
    "clearTimeout",
    "loadObject",
    "bringToFront",
    "nextHighestDepth",
    "formatDate",
    "unloadObject",
    "registerEventHandler",
    "unregisterEventHandler",
    "alert",
    "appPath",
    "enableSensors",
    "getVector",
    "getOrientation",
    "registerOrientationEventHandler",
    "unregisterOrientationEventHandler",
};

// A widget object reaches scripts in the form scripts hold; null stays null.
QScriptValue widgetToScript(QScriptEngine *engine, KlObject *const &object)
{
    if (!object)
        return QScriptValue(QScriptValue::NullValue);
    // The object's own handle comes first, so that scripts keep meeting the same value. The
    // fallback wrapper leaves ownership with Qt: collecting it does not delete the widget.
    const QScriptValue handle = object->scriptHandle();
    if (handle.isValid())
        return handle;
    return engine->newQObject(object, QScriptEngine::QtOwnership,
                              QScriptEngine::ExcludeChildObjects | QScriptEngine::ExcludeDeleteLater);
}

void widgetFromScript(const QScriptValue &value, KlObject *&object)
{
    object = KlObject::fromScriptValue(value);
}

QGraphicsView *firstViewOf(QGraphicsScene &scene)
{
    const QList<QGraphicsView *> views = scene.views();
    return views.isEmpty() ? nullptr : views.first();
}

// The bottom-right view corner in scene coordinates; (0, 0) without a view.
QPointF viewCornerInScene(bool subtractViewY)
{
    RenderEngine *engine = RenderEngine::getInstance();
    QGraphicsView *view = engine ? firstViewOf(engine->scene) : nullptr;
    if (!view)
        return QPointF();
    const QSize size = view->size();
    // For an unrotated, unscaled view 480x640 placed at y 20, this is 620 with the flag and 640
    // without; x is the same either way.
    const int y = subtractViewY ? size.height() - view->pos().y() : size.height();
    return view->mapToScene(QPoint(size.width(), y));
}

} // namespace

RenderEngine::RenderEngine()
    : QObject(nullptr)
    , suspended(false)
    , dragLock(false)
    , isLoading(false)
    , vibrator(nullptr)
    , hapticOnClick(true)
    , hapticFeedbackMs(50)
    , soundsOn(true)
    , sensorsAllowed(false)
    , sensorUsers(0)
    , sensor(nullptr)
{
    vibrator = new Vibrator();
    cacheSounds();
    // The number is only a wish: Qt returns another free type if it is taken, so code must compare
    // with VibrateEventType.
    VibrateEventType = QEvent::registerEventType(65534);

    // Needed for queued connections that carry an Orientation, and for looking the type up by
    // name.
    qRegisterMetaType<Orientation>("Orientation");

    widgetClass = new WidgetScriptClass(&scriptEngine);
    // Both names are turned into handles once, which makes later property lookups cheaper than
    // with plain strings.
    onLoadName = scriptEngine.toStringHandle(QStringLiteral("onLoad"));
    onUnloadName = scriptEngine.toStringHandle(QStringLiteral("onUnload"));
    // Slots and signals that take or give a widget object see the form that
    // scripts hold.
    qScriptRegisterMetaType<KlObject *>(&scriptEngine, widgetToScript, widgetFromScript);

    QScriptValue global = scriptEngine.globalObject();
    global.setProperty("TransformationParam", scriptEngine.scriptValueFromQMetaObject<TransformationParam>());

    // Without ExcludeDeleteLater a script could delete the engine, which is
    // a member of the application object.
    const QScriptValue wrapper = scriptEngine.newQObject(this, QScriptEngine::QtOwnership,
                                                         QScriptEngine::ExcludeDeleteLater);
    global.setProperty("RenderEngine", wrapper);
    for (const char *name : kWrapperMethods)
        global.setProperty(QString::fromLatin1(name), wrapper.property(QString::fromLatin1(name)));

    // Getters rather than stored values, so that a script reads the size of the view as it is at
    // that moment.
    global.setProperty("screenWidth", scriptEngine.newFunction(screenWidthGetter), QScriptValue::PropertyGetter);
    global.setProperty("screenHeight", scriptEngine.newFunction(screenHeightGetter), QScriptValue::PropertyGetter);
    global.setProperty("dragLocked", scriptEngine.newFunction(dragLockedGetter), QScriptValue::PropertyGetter);
    global.setProperty("dragLocked", scriptEngine.newFunction(dragLockedSetter), QScriptValue::PropertySetter);

    scriptEngine.installTranslatorFunctions();

    Instance = this;
    isLoading = false;
}

RenderEngine::~RenderEngine()
{
    // Without an Unload the timer and handler records and the vibrator are still here.
    DropAllTimers();
    DropAllEventHandlers();
    delete vibrator;
}

RenderEngine *RenderEngine::getInstance()
{
    return Instance;
}

// Fills AppPath from the application's directory on first use and makes sure it ends in a slash,
// so callers can append a file name directly: "/opt/app" becomes "/opt/app/". The corrected value
// is stored, and appPath() returns it from then on.
QString RenderEngine::getAppPath()
{
    if (AppPath.isNull())
        AppPath = QCoreApplication::applicationDirPath();
    if (!AppPath.endsWith(QLatin1Char('/')))
        AppPath += QLatin1Char('/');
    return AppPath;
}

void RenderEngine::setAppPath(QString &path)
{
    AppPath = path;
}

bool RenderEngine::sensorsEnabled()
{
    return sensorsAllowed;
}

void RenderEngine::setHapticFeedbackTime(int ms)
{
    hapticFeedbackMs = ms;
}

int RenderEngine::hapticFeedbackTime()
{
    return hapticFeedbackMs;
}

bool RenderEngine::loading()
{
    return isLoading;
}

bool RenderEngine::getDragLock()
{
    return dragLock;
}

void RenderEngine::setDragLock(bool v)
{
    // Receivers must still read the old value while the signal runs.
    if (v != dragLock)
        emit dragLockChanging(v);
    dragLock = v;
}

QGraphicsView *RenderEngine::view()
{
    // Looked up only while none is remembered, so a view added later does not replace the first.
    if (!firstView)
        firstView = firstViewOf(scene);
    return firstView;
}

void RenderEngine::DoGesture(RenderEngine::Gestures g)
{
    emit Gesture(g);
}

void RenderEngine::alert(QString text, QString title)
{
    const QString caption = title.isEmpty() ? QString(QLatin1String("")) : title;
    MessageBoxW(0, reinterpret_cast<LPCWSTR>(text.utf16()), reinterpret_cast<LPCWSTR>(caption.utf16()), MB_OK);
}

void RenderEngine::alert(QString text)
{
    alert(text, QString());
}

QString RenderEngine::appPath()
{
    return AppPath;
}

// Takes a script Date and a Qt format string; "hh:mm" gives "09:05" for five past nine. Other
// arguments give null, not a script error.
QScriptValue RenderEngine::formatDate(QScriptValue d, QScriptValue format)
{
    if (d.isValid() && d.isDate() && format.isString())
        return QScriptValue(d.toDateTime().toString(format.toString()));
    return QScriptValue(QScriptValue::NullValue);
}

QScriptValue RenderEngine::screenWidthGetter(QScriptContext *, QScriptEngine *)
{
    return QScriptValue(viewCornerInScene(true).x());
}

QScriptValue RenderEngine::screenHeightGetter(QScriptContext *, QScriptEngine *)
{
    return QScriptValue(viewCornerInScene(false).y());
}

QScriptValue RenderEngine::dragLockedGetter(QScriptContext *, QScriptEngine *)
{
    return QScriptValue(Instance && Instance->dragLock);
}

// Goes through setDragLock, so a script's assignment emits dragLockChanging just as a call from
// C++ does.
QScriptValue RenderEngine::dragLockedSetter(QScriptContext *context, QScriptEngine *)
{
    if (Instance && context->argumentCount() == 1)
        Instance->setDragLock(context->argument(0).toBool());
    return QScriptValue();
}
