/*
 * Sets up a whole host application in a temporary directory and gives tests a way into its private
 * state. A test first installs plug-ins and writes the provider list, then calls start, and from
 * there works with scripts, widgets and the provider log. Files must be in place before start,
 * because the application is built on the directory there.
 */
#ifndef KELVANE_HOSTFIXTURE_H
#define KELVANE_HOSTFIXTURE_H

#include <AppContainer.h>
#include <Application.h>
#include <FunctionExecutionThread.h>

#include "RenderEngineTestAccess.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTextStream>

// The draining flag and the queue are read under the command thread's mutex, as that thread shares
// them. Both readers dereference the command thread, which is null after CleanUp, so they need a
// started application that is not cleaned up.
class ApplicationTestAccess
{
public:
    static RenderEngine &engine(Application *a) { return a->engine; }
    static bool initialized(Application *a) { return a->initialized; }
    static bool hideTray(Application *a) { return a->hideTray; }
    static const QHash<QString, IProvider *> &providers(Application *a) { return a->providers; }
    static FunctionExecutionThread *commandThread(Application *a) { return a->commandThread; }
    static bool draining(Application *a)
    {
        QMutexLocker locker(&a->commandThread->mutex);
        return a->commandThread->draining;
    }
    static int queued(Application *a)
    {
        QMutexLocker locker(&a->commandThread->mutex);
        return a->commandThread->commands.size();
    }
};

// An application directory of its own with a provider list, and the
// application built on it.
class HostFixture
{
public:
    HostFixture()
    {
        appDir = dir.path() + QLatin1Char('/');
        QDir().mkpath(appDir + "providers");
        // The test provider finds its log through this variable, so it must be set before a
        // plug-in is loaded.
        qputenv("TEST_PROVIDER_LOG", QFile::encodeName(logPath()));
    }

    ~HostFixture() { stop(); }

    QString logPath() const { return appDir + "provider.log"; }

    // Copies a plug-in to a path below the application directory.
    QString install(const QString &plugin, const QString &relativePath)
    {
        const QString target = appDir + relativePath;
        QDir().mkpath(target.left(target.lastIndexOf('/')));
        QFile::copy(plugin, target);
        return target;
    }

    void writeList(const QStringList &files)
    {
        QFile list(appDir + "providers/providers.xml");
        list.open(QIODevice::WriteOnly);
        // Declared after the file, so it is destroyed first and flushes its text while the file is
        // still open.
        QTextStream out(&list);
        out << "<Providers>\n";
        for (const QString &file : files)
            out << "  <Provider File=\"" << file << "\"/>\n";
        out << "</Providers>\n";
    }

    Application *start(HWND parent = 0)
    {
        RenderEngine::setAppPath(appDir);
        container = new AppContainer(parent, 0);
        container->show();
        app = new Application(container);
        return app;
    }

    // Starts with the "net" test provider as the only plug-in.
    Application *startWithNet()
    {
        install(NET_PROVIDER, "providers/a.dll");
        writeList({"a.dll"});
        return start();
    }

    void stop()
    {
        // The application goes before the container it was built on. Clearing both pointers lets a
        // test call stop itself and the destructor call it again.
        if (app) {
            app->CleanUp();
            delete app;
            app = nullptr;
        }
        delete container;
        container = nullptr;
    }

    RenderEngine &engine() { return ApplicationTestAccess::engine(app); }

    QScriptValue eval(const QString &script)
    {
        // An exception left by an earlier script would otherwise still be pending during this one.
        engine().scriptEngine.clearExceptions();
        return engine().scriptEngine.evaluate(script);
    }

    // A widget object published as a script global, to own event handlers.
    QScriptValue widget(const QString &id)
    {
        return newPublishedObject(engine(), id)->scriptValue;
    }

    QStringList log() const
    {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Being the first member it is destroyed last, after stop has ended the application that uses
    // the directory.
    QTemporaryDir dir;
    QString appDir;
    AppContainer *container = nullptr;
    Application *app = nullptr;
};

#endif
