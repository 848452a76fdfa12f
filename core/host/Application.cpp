/*
 * Runs the life of the hosted view: start-up in two stages, resizing, focus and full-screen
 * changes, and shutdown. The constructor prepares what needs no size; the first size passed to
 * resizeApp completes start-up through EndInitialize, which shows the view and starts the threads.
 * Later sizes resize the view and report changes of full screen and orientation. CleanUp, tied to
 * aboutToQuit, takes the parts down in a fixed order, and the quitting flag keeps late sizes and
 * waiting calls out. Where the task bar sits depends on hideTray and isFullscreen together.
 */
#include "Application.h"

#include "AppContainer.h"
#include "AppScriptProxy.h"
#include "ApplicationEvents.h"
#include "CrossThreadWait.h"
#include "FunctionExecutionThread.h"
#include "IProvider.h"
#include "PWThread.h"
#include "PlatformPath.h"
#include "PluginsParser.h"

#include <MsgQueue.h>
#include <Modules.h>
#include <Pm.h>
#include <WinBase.h>

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTranslator>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

namespace {

// Bounded, so that an event nobody sets cannot hang start-up.
const DWORD kApiReadyTimeoutMs = 30000;

const char16_t kDesktopClass[] = u"DesktopExplorerWindow";

// Posting is thread-safe, so it does not matter on which thread the notification arrives;
// focusChanged then runs from the GUI thread's event loop.
void OnActiveApplicationChanged(HREGNOTIFY, DWORD, const BYTE *, UINT)
{
    QCoreApplication::postEvent(IApplication::instance(), new FocusChangedEvent);
}

// The translator's file name is taken as it stands: no delimiters, no suffix.
bool loadTranslation(QTranslator *translator, const QString &name)
{
    return translator->load(name, QLibraryInfo::location(QLibraryInfo::TranslationsPath), QLatin1String(""),
                            QLatin1String(""));
}

// The shell sets APIReady once its services run; start-up goes on after
// the time limit all the same.
void waitForApiReady()
{
    HANDLE apiReady = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"system/events/notify/APIReady");
    if (apiReady && WaitForSingleObject(apiReady, kApiReadyTimeoutMs) == WAIT_OBJECT_0) {
        CloseHandle(apiReady);
    } else {
        NKDbgPrintfW(u"Failed to open hWMGREvent %d\n", int(GetLastError()));
        if (apiReady)
            CloseHandle(apiReady);
    }
}

// The names QSettings files its settings under.
void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("HLM"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kelvanix.org"));
    QCoreApplication::setApplicationName(QStringLiteral("Kelvanix"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

// Qt's own texts in the system's language, when Qt has them.
void installQtTranslator(QObject *owner)
{
    auto *qtTranslator = new QTranslator(owner);
    if (loadTranslation(qtTranslator, QLatin1String("qt_") + QLocale::system().name()))
        QCoreApplication::installTranslator(qtTranslator);
    else
        delete qtTranslator;
}

} // namespace

IApplication *IApplication::_instance = nullptr;
Application *Application::ainstance = nullptr;

IApplication::IApplication(QWidget *parent)
    : QGraphicsView(parent)
    , container(nullptr)
{
}

IApplication::~IApplication() = default;

IApplication *IApplication::instance()
{
    return _instance;
}

Application::Application(AppContainer *container)
    : IApplication(container)
    , initialized(false)
    , threadedCommands(false)
    , isFullscreen(false)
    , hideTray(false)
    , taskBarRect{0, 0, 0, 0}
    , taskBar(0)
    , outermostWindow(0)
    , itemWindow(0)
    , itemParent(0)
    , lastUserEvent(FocusChangedEventType + 1)
    , commandThread(nullptr)
    , scriptProxy(nullptr)
    , lastLandscape(false)
    , networkAccessManager(nullptr)
    , stopEvent(nullptr)
    , activeAppNotification(nullptr)
    , powerQueue(nullptr)
    , powerNotification(nullptr)
    , powerThread(nullptr)
    , fullscreenChangePending(false)
    , active(false)
    , hostedOnToday(false)
    , sized(false)
    , quitting(false)
{
    // Set before Initialize, since the registry callback installed there finds the application
    // through instance().
    _instance = this;
    ainstance = this;
    this->container = container;

    for (int type : {SetVariableEventType, GetVariableEventType, CallGlobalFunctionEventType, ExecuteEventType,
                     CallFunction2EventType, UnLoadEventType, RaiseEventEventType, FullscreenEventType})
        QEvent::registerEventType(type);

    connect(qApp, &QCoreApplication::aboutToQuit, this, &Application::CleanUp);
    connect(&engine, &RenderEngine::Gesture, this, &Application::DoGesture);
    connect(&engine, &RenderEngine::dragLockChanging, this, &IApplication::dragLockChanging);

    networkAccessManager = new QNetworkAccessManager(this);
    Initialize();
}

// Translators have no parent object and are owned by the map, so they are deleted here; threads,
// providers and handles are released in CleanUp.
Application::~Application()
{
    qDeleteAll(translators);
}

bool Application::Initialize()
{
    threadedCommands = true;
    waitForApiReady();
    powerThread = nullptr;
    // Has to come before the first QSettings() without arguments, which placeTaskBar builds
    // further down; otherwise the settings would be looked up under other names.
    setApplicationIdentity();
    findHostWindows();

    powerQueue = nullptr;
    // Auto-reset and initially unset: one EVENT_SET releases a single waiter. CleanUp sets it to
    // end the power thread.
    stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);

    setScene(&engine.scene);
    installQtTranslator(this);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    setUpView();
    publishScriptProxy();

    // The object exists before the providers load, but the thread starts in EndInitialize. Until
    // initialized is set there, AppScriptProxy::Invoke calls providers directly instead of
    // queueing.
    commandThread = new FunctionExecutionThread(this);
    loadProviders();
    watchActiveApplication();
    placeTaskBar();

    active = GetForegroundWindow() == outermostWindow;
    QCoreApplication::addLibraryPath(engine.getAppPath());
    initialized = false;
    return true;
}

// The item window, the window it sits in and the outermost one; hosted on
// Today when that is the desktop.
void Application::findHostWindows()
{
    const HWND desktop = FindWindowW(kDesktopClass, nullptr);
    // The container must already be embedded in the item window, because the whole chain is found
    // by walking up from the container.
    itemWindow = GetParent(HWND(container->winId()));
    itemParent = GetParent(itemWindow);
    HWND top = itemWindow;
    while (HWND parent = GetParent(top))
        top = parent;
    // The test against 0 matters when neither window is found: top and desktop would both be 0 and
    // compare equal.
    hostedOnToday = desktop != 0 && top == desktop;
    outermostWindow = top;
}

void Application::setUpView()
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHints(QPainter::TextAntialiasing);
}

void Application::publishScriptProxy()
{
    scriptProxy = new AppScriptProxy(this);
    const QScriptValue proxy = engine.CreateClass(QStringLiteral("ScriptProxy"), scriptProxy,
                                                  QScriptValue::KeepExistingFlags, QScriptEngine::QtOwnership);
    engine.scriptEngine.globalObject().setProperty(QStringLiteral("isVGA()"), proxy.property(QStringLiteral("isVGA")),
                                                   QScriptValue::KeepExistingFlags);
}

// The providers that providers.xml names; without the file there are none.
void Application::loadProviders()
{
    QFile file(PlatformPath::resolve(RenderEngine::getAppPath() + QLatin1String("providers/providers.xml")));
    if (file.open(QIODevice::ReadOnly)) {
        QXmlInputSource source(&file);
        QXmlSimpleReader reader;
        PluginsParser parser(this);
        reader.setContentHandler(&parser);
        reader.parse(&source);
        file.close();
    }
}

void Application::watchActiveApplication()
{
    activeAppNotification = nullptr;
    RegistryNotifyCallback(HKEY_CURRENT_USER, u"System\\State\\Shell", u"Active Application",
                           OnActiveApplicationChanged, 0, nullptr, &activeAppNotification);
}

// Moves the task bar off the screen unless the settings keep the tray.
void Application::placeTaskBar()
{
    hideTray = QSettings().value(QStringLiteral("main/hideTray"), true).toBool();
    taskBar = GetWindow(GetWindow(GetDesktopWindow(), GW_CHILD), GW_CHILD);
    if (taskBar) {
        // Taken before the bar is moved: taskBarRect.top is what configChanged and CleanUp later
        // use to put it back.
        GetWindowRect(taskBar, &taskBarRect);
        if (hideTray)
            moveTaskBar(GetSystemMetrics(SM_CYSCREEN));
    }
}

// Size and stacking order stay as they are, and x becomes 0. With a screen height of 640, y = 640
// puts the bar's top edge just below the last visible row, 639.
void Application::moveTaskBar(int y)
{
    SetWindowPos(taskBar, 0, 0, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void Application::resizeApp(const QSize &size)
{
    // A size that arrives after clean-up finds no threads to start.
    if (quitting)
        return;
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The first size completes start-up. The view's own offset is taken off the height: a size 640
    // high with the view at y = 26 gives 614, and the result never exceeds the screen height.
    if (!sized) {
        const int height = qMin(size.height() - pos().y(), screenHeight);
        EndInitialize(QSize(size.width(), height));
        sized = true;
        return;
    }

    // Sizes beyond the screen plus one dialog frame are dropped. On a screen 480 wide with a frame
    // of 3, a width of 483 still passes and 484 does not.
    if (size.width() > GetSystemMetrics(SM_CXSCREEN) + GetSystemMetrics(SM_CXDLGFRAME)
        || size.height() > screenHeight + GetSystemMetrics(SM_CYDLGFRAME))
        return;

    QSize accepted = size;
    if (!fullscreen())
        accepted.setHeight(qMin(size.height() - pos().y(), screenHeight));
    resize(accepted);
    if (scene())
        scene()->setSceneRect(0.0f, 0.0f, float(accepted.width()), float(accepted.height()));

    if ((hideTray || isFullscreen) && taskBar)
        moveTaskBar(screenHeight);

    // setFullscreen leaves the signal to this point, so listeners hear of the change when the new
    // size is in place. The flag is cleared first, so a listener that causes another resize does
    // not get the signal twice.
    if (fullscreenChangePending) {
        fullscreenChangePending = false;
        emit fullscreenChanged(fullscreen());
    }

    // Compared after resize, because landscape() reads the view's current width and height.
    const bool nowLandscape = landscape();
    if (nowLandscape != lastLandscape) {
        emit landscapeChanged(nowLandscape);
        QString name = QStringLiteral("LandscapeChanged");
        engine.RaiseEvent(name, QList<QScriptValue>() << QScriptValue(nowLandscape));
    }
    lastLandscape = landscape();
}

void Application::EndInitialize(QSize size)
{
    resize(size);
    engine.scene.setSceneRect(0.0f, 0.0f, float(size.width()), float(size.height()));
    lastLandscape = landscape();

    for (IProvider *provider : qAsConst(providers))
        provider->OnEndInitialize();

    // In order: structure size in bytes, flags, at most 20 messages, at most 1024 bytes each, and
    // TRUE for the reading end. If the queue cannot be made, powerThread stays null and CleanUp
    // skips the whole power part.
    MSGQUEUEOPTIONS options = {20, 0, 20, 1024, TRUE};
    powerQueue = CreateMsgQueue(u"PowerEventWaitQueue", &options);
    if (powerQueue) {
        powerThread = new PWThread(powerQueue, this, stopEvent);
        powerThread->start(QThread::InheritPriority);
        powerNotification = RequestPowerNotifications(powerQueue, PBT_TRANSITION | PBT_RESUME);
    }

    show();

    // Posted rather than called, so the switch runs from the event loop and not in the middle of
    // start-up.
    if (QSettings().value(QStringLiteral("main/fullscreen"), false).toBool())
        QCoreApplication::postEvent(this, new FullscreenEvent(true));

    commandThread->start(QThread::InheritPriority);

    for (IProvider *provider : qAsConst(providers))
        provider->OnStarted();

    // Set last: from here on script calls may go to the command thread, which is running by now.
    initialized = true;
}

void Application::CleanUp()
{
    // From here on nobody answers a waiting call.
    if (quitting.exchange(true))
        return;
    // With quitting already set, a woken caller finds that its call is refused and gives up.
    // Otherwise the command thread could wait for the GUI thread while the GUI thread waits for it
    // below.
    CrossThreadWait::wakeAll();

    if (activeAppNotification) {
        RegistryCloseNotification(activeAppNotification);
        activeAppNotification = nullptr;
    }
    // Must come before setFullscreen(false), which clears isFullscreen, one of the two flags
    // tested here.
    if ((hideTray || isFullscreen) && taskBar)
        moveTaskBar(taskBarRect.top);
    setFullscreen(false);
    EventModify(stopEvent, EVENT_SET);

    // The thread has to end before its queue is closed, and notifications stop before the queue
    // they are sent to goes away.
    if (powerThread) {
        powerThread->wait();
        delete powerThread;
        powerThread = nullptr;
        StopPowerNotifications(powerNotification);
        powerNotification = nullptr;
        CloseMsgQueue(powerQueue);
        powerQueue = nullptr;
    }

    engine.Unload();

    // Script holds the proxy with QtOwnership and does not delete it, so it is deleted here, once
    // the engine has unloaded.
    delete scriptProxy;
    scriptProxy = nullptr;

    if (commandThread) {
        commandThread->requestStop();
        // A thread that never ran has nothing to wait for.
        if (commandThread->hasRun())
            commandThread->wait();
        // Deleting and clearing under the lock means that code holding commandThreadLock sees
        // either a live thread or null.
        std::lock_guard<std::mutex> locker(commandThreadLock);
        delete commandThread;
        commandThread = nullptr;
    }

    // Providers go last, when the engine is unloaded and the command thread has ended.
    for (IProvider *provider : qAsConst(providers)) {
        provider->CleanUp();
        delete provider;
    }
    providers.clear();

    CloseHandle(stopEvent);
    stopEvent = nullptr;
}

bool Application::loadTranslator(QString prefix)
{
    // The prefix "weather" on a de_DE system gives the key "weather_de_DE", which is also the file
    // name. A key already loaded counts as success and is not installed twice.
    const QString key = prefix + QLatin1Char('_') + QLocale::system().name();
    if (translators.contains(key))
        return true;
    auto *translator = new QTranslator;
    if (!loadTranslation(translator, key)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    translators.insert(key, translator);
    return true;
}

bool Application::unloadTranslator(QString prefix)
{
    const QString key = prefix + QLatin1Char('_') + QLocale::system().name();
    if (QTranslator *translator = translators.take(key)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    // Also true when nothing was loaded under that key.
    return true;
}

// The application counts as active when the foreground window is the outermost host window, the
// container or the open modal dialog. Otherwise the engine is suspended and the task bar is left
// alone.
void Application::focusChanged()
{
    const HWND foreground = GetForegroundWindow();
    QWidget *modal = QApplication::activeModalWidget();
    active = foreground == outermostWindow || foreground == HWND(container->winId())
        || (modal && foreground == HWND(modal->winId()));
    if (!active) {
        engine.Suspend();
        return;
    }
    if (isFullscreen) {
        SetForegroundWindow(HWND(container->winId()));
        // A dialog keeps the task bar.
        if (modal)
            ShowWindow(FindWindowW(u"HHTaskBar", nullptr), SW_SHOW);
    } else if (hideTray && taskBar) {
        moveTaskBar(GetSystemMetrics(SM_CYSCREEN));
    }
    engine.Resume();
}

void Application::showHideSIP(bool show)
{
    // The current panel data is read first, so that just the flags differ in what is written back.
    SIPINFO info = {};
    info.cbSize = sizeof(SIPINFO);
    SHSipInfo(SPI_GETSIPINFO, 0, &info, 0);
    info.cbSize = sizeof(SIPINFO);
    info.fdwFlags = show ? SIPF_ON : 0;
    SHSipInfo(SPI_SETSIPINFO, 0, &info, 0);
}

void Application::configChanged()
{
    // The bar moves only when the setting really changes, and in full screen it stays away even if
    // the tray is now wanted.
    const bool hide = QSettings().value(QStringLiteral("main/hideTray"), true).toBool();
    if (hide) {
        if (!hideTray && taskBar)
            moveTaskBar(GetSystemMetrics(SM_CYSCREEN));
    } else if (hideTray && !isFullscreen && taskBar) {
        moveTaskBar(taskBarRect.top);
    }
    hideTray = hide;
}

void Application::setFullscreen(bool on)
{
    if (on == isFullscreen || !hostedOnToday)
        return;
    // Both flags are set before the container switches, so a size reported during the switch
    // already meets the new state in resizeApp.
    isFullscreen = on;
    fullscreenChangePending = true;
    container->setFullscreen(on);
}

bool Application::fullscreen()
{
    return isFullscreen;
}
