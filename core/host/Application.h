/*
 * Joins the IApplication interface to the RenderEngine it contains, and adds the state of the
 * host: window handles, full-screen flags, notifications and thread objects. Requests come in
 * through the overrides, sizes through the resizeApp slot and posted events through customEvent.
 * For use across threads, threadedCommands and quitting are atomic and commandThread has a lock;
 * the other fields declare no protection of their own. An override's signature must keep matching
 * the one in IApplication, or the class no longer compiles.
 */
#ifndef KELVANE_APPLICATION_H
#define KELVANE_APPLICATION_H

#include "IApplication.h"
#include "RenderEngine.h"

#include <ShellLib.h>
#include <WinUser.h>

#include <QHash>
#include <QString>

#include <atomic>
#include <mutex>

// Pointers to these types need no definition here; code that calls through them or deletes them
// must include their headers.
class AppScriptProxy;
class FunctionExecutionThread;
class PWThread;
class QTranslator;

// The application view and the one implementation of IApplication.
class KELVANE_EXPORT Application : public IApplication
{
    Q_OBJECT

    friend class AppScriptProxy;
    friend class FunctionExecutionThread;
    friend class PluginsParser;
    friend class ApplicationTestAccess;

public:
    explicit Application(AppContainer *container);
    ~Application() override;

    // A bare static pointer: it does not keep the object alive.
    static Application *ainstance;

    bool RegisterFunction(IProvider *provider, QString function, bool usesKlObjects, bool returnsValue,
                          int index) override;
    // The path is a modifiable reference, so a literal or a temporary does not compile and the
    // caller's string may come back changed. The same holds for the keys and the event name below.
    KlObject *FindObject(KlObject *from, QString &path) override;
    KlObject *FindObject(QString &path) override;
    void SetVariable(KlObject *object, QString name, QScriptValue value) override;
    void SetVariable(QString name, QScriptValue value) override;
    QScriptValue GetVariable(KlObject *object, QString name) override;
    QScriptValue GetVariable(QString name) override;
    QScriptValue CallFunction(KlObject *object, QString name, QList<QScriptValue> args, bool async) override;
    QScriptValue CallFunction(QString name, QList<QScriptValue> args, bool async) override;
    // Takes the function itself with its `this`, where the two overloads above look for a name.
    QScriptValue CallFunction(QScriptValue thisObject, QScriptValue function, QList<QScriptValue> args,
                              bool async) override;
    QScriptValue Execute(QString script, bool async) override;
    void BringToFront(KlObject *object) override;
    // A float counts whole numbers exactly only up to 16777216, where adding 1 gives the same
    // value back.
    float NextHighestDepth(KlObject *object) override;
    void Reparent(KlObject *object, KlObject *newParent) override;
    void showHideSIP(bool show) override;
    void CreateImageResourceFromHBITMAP(HBITMAP bitmap, QString &key) override;
    void CreateImageResource(QPixmap *pixmap, QString &key) override;
    void RemoveResource(QString &key) override;
    KlObject *Load(QString file, KlObject *parent, QString id, bool raiseOnLoad, void *userData) override;
    KlObject *Load(QString file, QString id, bool raiseOnLoad, void *userData) override;
    void UnLoad(KlObject *object, bool callOnUnload) override;
    bool landscape() override;
    bool isVGA() override;
    void setDragLock(bool v) override;
    bool getDragLock() override;
    void setSensorsEnabled(bool enabled) override;
    bool sensorsEnabled() override;
    void setHapticFeedbackTime(int ms) override;
    int hapticFeedbackTime() override;
    IProvider *getProvider(QString name) override;
    void vibrate(int ms) override;
    bool getHapticOnClick() override;
    void setHapticOnClick(bool on) override;
    bool playSounds() override;
    void setPlaySounds(bool on) override;
    void cacheSound(QString file) override;
    QString appPath() override;
    QScriptValue newObject() override;
    QScriptValue newArray(int length) override;
    QScriptValue newVariant(QVariant value) override;
    QScriptValue newDate(const QDateTime &value) override;
    QScriptValue newRegExp(const QString &pattern, const QString &flags) override;
    QScriptValue newRegExp(const QRegExp &regExp) override;
    QScriptValue nullValue() override;
    QScriptValue newQObject(QObject *object, bool scriptOwned) override;
    // A QNetworkAccessManager may be used only from the thread it lives in.
    QNetworkAccessManager *networkManager() override;
    void RaiseEvent(QString &name, QList<QScriptValue> args) override;
    void registerEventHandler(QScriptValue object, QScriptValue function, QString eventName) override;
    void unregisterEventHandler(QScriptValue object, QString eventName) override;
    void AddObjectCreator(IObjectCreator *creator, QString elementName) override;
    int userCustomEvent() override;
    bool loadTranslator(QString prefix) override;
    bool unloadTranslator(QString prefix) override;
    void setFullscreen(bool on) override;
    bool fullscreen() override;
    void configChanged() override;
    void clearCommands() override;
    void setThreadedCommands(bool on) override;
    bool getThreadedCommands() override;

public slots:
    // Takes what AppContainer::wresized sends: Qt treats a const reference and a value as the same
    // signature when connecting.
    void resizeApp(const QSize &size) override;
    void CleanUp();
    void DoGesture(int g);

protected:
    // Qt delivers events on the thread the receiver lives in, so a request posted from another
    // thread is handled there.
    void customEvent(QEvent *event) override;

private:
    bool Initialize();
    void findHostWindows();
    void setUpView();
    void publishScriptProxy();
    void loadProviders();
    void watchActiveApplication();
    void placeTaskBar();
    void EndInitialize(QSize size);
    void focusChanged();
    void moveTaskBar(int y);
    bool onGuiThread() const;
    bool refusesWaitingCalls();

    bool initialized;
    // Providers set it from any thread; the script proxy reads it on the GUI thread.
    std::atomic<bool> threadedCommands;
    bool isFullscreen;
    bool hideTray;
    // A RECT holds edges, not sizes: top 10 and bottom 36 mean a height of 26.
    RECT taskBarRect;
    // Holding a window handle does not keep the window alive; this goes for the three below too.
    HWND taskBar;
    HWND outermostWindow;
    HWND itemWindow;
    HWND itemParent;
    int lastUserEvent;
    // Holds bare pointers: removing an entry does not delete its translator.
    QHash<QString, QTranslator *> translators;
    // Held by value: built before the members declared below it and destroyed after them, once the
    // destructor's body has run.
    RenderEngine engine;
    // One provider per name: inserting a name again replaces the pointer without deleting the
    // earlier provider.
    QHash<QString, IProvider *> providers;
    // Another thread must test it for null under the lock, and keep the lock until its last use.
    FunctionExecutionThread *commandThread;
    // Held by other threads while they use commandThread, which clean-up clears.
    std::mutex commandThreadLock;
    AppScriptProxy *scriptProxy;
    bool lastLandscape;
    QNetworkAccessManager *networkAccessManager;
    // Destroying the object closes none of these raw handles by itself; each needs its own release
    // call.
    HANDLE stopEvent;
    HREGNOTIFY activeAppNotification;
    HANDLE powerQueue;
    HANDLE powerNotification;
    PWThread *powerThread;
    bool fullscreenChangePending;
    bool active;
    bool hostedOnToday;
    bool sized;

    // Set when the application is about to quit: waiting calls give up.
    std::atomic<bool> quitting;
};

#endif
