#ifndef KELVANE_IAPPLICATION_H
#define KELVANE_IAPPLICATION_H

#include "GestureParam.h"
#include "KelvaneExport.h"

#include <WinDefs.h>

#include <QDateTime>
#include <QGraphicsView>
#include <QList>
#include <QRegExp>
#include <QScriptValue>
#include <QSize>
#include <QString>
#include <QVariant>

class AppContainer;
class IObjectCreator;
class IProvider;
class KlObject;
class QNetworkAccessManager;
class QPixmap;

// What a provider plug-in sees of the host. Providers are built separately
// against this header: the order of the operations is a compiled contract.
//
// Threads: the engine, the scene and every script value belong to the GUI
// thread. Only these operations may be called from another thread (the
// command thread that runs Invoke, or a provider's own): SetVariable(name,
// value), RaiseEvent, registerEventHandler and unregisterEventHandler post
// and return at once; GetVariable(name), the three CallFunction and Execute
// post and wait for the GUI thread's value, or with async true return an
// invalid value at once and drop the result; UnLoad finishes the queued
// provider calls and posts the removal. A waiting call gets an invalid value
// when the GUI thread cannot answer (it waits for the command thread, or
// the application quits). Every other operation runs on the caller's thread
// and must be called on the GUI thread.
//
// Ownership: the host keeps the providers, the widget objects and the
// creators' objects; a provider deletes nothing it gets from here.
class KELVANE_EXPORT IApplication : public QGraphicsView
{
    Q_OBJECT

public:
    ~IApplication() override;

    static IApplication *instance();

    virtual void resizeApp(const QSize &size) = 0;
    // Publishes provider.Name() + "." + function to the scripts; index comes
    // back in IProvider::Invoke (returnsValue false) or InvokeRet (true).
    // usesKlObjects keeps the calls on the GUI thread. Normally called from
    // IProvider::Initialize; always true.
    virtual bool RegisterFunction(IProvider *provider, QString function, bool usesKlObjects, bool returnsValue,
                                  int index) = 0;
    virtual KlObject *FindObject(KlObject *from, QString &path) = 0;
    virtual KlObject *FindObject(QString &path) = 0;
    virtual void SetVariable(KlObject *object, QString name, QScriptValue value) = 0;
    virtual void SetVariable(QString name, QScriptValue value) = 0;
    virtual QScriptValue GetVariable(KlObject *object, QString name) = 0;
    virtual QScriptValue GetVariable(QString name) = 0;
    virtual QScriptValue CallFunction(KlObject *object, QString name, QList<QScriptValue> args, bool async) = 0;
    virtual QScriptValue CallFunction(QString name, QList<QScriptValue> args, bool async) = 0;
    virtual QScriptValue CallFunction(QScriptValue thisObject, QScriptValue function, QList<QScriptValue> args,
                                      bool async) = 0;
    virtual QScriptValue Execute(QString script, bool async) = 0;
    virtual void BringToFront(KlObject *object) = 0;
    virtual float NextHighestDepth(KlObject *object) = 0;
    virtual void Reparent(KlObject *object, KlObject *newParent) = 0;
    virtual void showHideSIP(bool show) = 0;
    virtual void CreateImageResourceFromHBITMAP(HBITMAP bitmap, QString &key) = 0;
    virtual void CreateImageResource(QPixmap *pixmap, QString &key) = 0;
    virtual void RemoveResource(QString &key) = 0;
    // Loads an object file, "file->a.b" for one element of it, or a picture
    // (a relative name is under appPath()) under parent or at the top level;
    // an empty id is generated. Returns the first object built: null when
    // none was, or when a top-level object has the id already.
    virtual KlObject *Load(QString file, KlObject *parent, QString id, bool raiseOnLoad, void *userData) = 0;
    virtual KlObject *Load(QString file, QString id, bool raiseOnLoad, void *userData) = 0;
    virtual void UnLoad(KlObject *object, bool callOnUnload) = 0;
    virtual bool landscape() = 0;
    virtual bool isVGA() = 0;
    virtual void setDragLock(bool v) = 0;
    virtual bool getDragLock() = 0;
    virtual void setSensorsEnabled(bool enabled) = 0;
    virtual bool sensorsEnabled() = 0;
    virtual void setHapticFeedbackTime(int ms) = 0;
    virtual int hapticFeedbackTime() = 0;
    virtual IProvider *getProvider(QString name) = 0;
    virtual void vibrate(int ms) = 0;
    virtual bool getHapticOnClick() = 0;
    virtual void setHapticOnClick(bool on) = 0;
    virtual bool playSounds() = 0;
    virtual void setPlaySounds(bool on) = 0;
    virtual void cacheSound(QString file) = 0;
    virtual QString appPath() = 0;
    virtual QScriptValue newObject() = 0;
    virtual QScriptValue newArray(int length) = 0;
    virtual QScriptValue newVariant(QVariant value) = 0;
    virtual QScriptValue newDate(const QDateTime &value) = 0;
    virtual QScriptValue newRegExp(const QString &pattern, const QString &flags) = 0;
    virtual QScriptValue newRegExp(const QRegExp &regExp) = 0;
    virtual QScriptValue nullValue() = 0;
    virtual QScriptValue newQObject(QObject *object, bool scriptOwned) = 0;
    virtual QNetworkAccessManager *networkManager() = 0;
    virtual void RaiseEvent(QString &name, QList<QScriptValue> args) = 0;
    virtual void registerEventHandler(QScriptValue object, QScriptValue function, QString eventName) = 0;
    virtual void unregisterEventHandler(QScriptValue object, QString eventName) = 0;
    // Object files' elements of that name are made by creator, unless the
    // name is a built-in kind; the creator stays the provider's.
    virtual void AddObjectCreator(IObjectCreator *creator, QString elementName) = 0;
    // A fresh QEvent type for the provider's own objects: 1013, then one more each call.
    virtual int userCustomEvent() = 0;
    virtual bool loadTranslator(QString prefix) = 0;
    virtual bool unloadTranslator(QString prefix) = 0;
    virtual void setFullscreen(bool on) = 0;
    virtual bool fullscreen() = 0;
    virtual void configChanged() = 0;
    virtual void clearCommands() = 0;
    virtual void setThreadedCommands(bool on) = 0;
    virtual bool getThreadedCommands() = 0;

signals:
    void landscapeChanged(bool landscape);
    void fullscreenChanged(bool fullscreen);
    void gesture(GestureParam *p);
    void dragLockChanging(bool v);

protected:
    explicit IApplication(QWidget *parent);

    AppContainer *container;
    static IApplication *_instance;
};

#endif
