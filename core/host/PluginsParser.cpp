/*
 * Walks the XML list of providers and loads the plug-in named by a File attribute of a Provider
 * element. A plug-in that loads is entered in the application's table under its own name and then
 * initialized; one that fails to load is reported in a message box and the parse goes on.
 */
#include "PluginsParser.h"

#include "Application.h"
#include "CoreLogging.h"
#include "IProvider.h"
#include "MessageBoxes.h"
#include "PlatformPath.h"
#include "XmlNesting.h"

#include <QCoreApplication>
#include <QPluginLoader>

PluginsParser::PluginsParser(Application *application)
    : application(application)
{
}

bool PluginsParser::startElement(const QString &, const QString &, const QString &qName, const QXmlAttributes &atts)
{
    // Refusing stops the reader as a malformed list does; what loaded stays.
    if (++nesting > kMaxXmlNesting)
        return false;
    if (qName != QLatin1String("Provider"))
        return true;
    for (int i = 0; i < atts.count(); ++i) {
        if (atts.localName(i) != QLatin1String("File"))
            continue;
        QString path = atts.value(i);
        if (!path.endsWith(QLatin1String(".dll"))) {
            qCDebug(KELVANE_CORE) << "Provider skipped, its file name does not end in .dll:" << path;
            continue;
        }
        // With appPath() giving /app/, a.dll becomes /app/providers/a.dll, while /opt/a.dll stays
        // as it is.
        if (!path.startsWith(QLatin1Char('\\')) && !path.startsWith(QLatin1Char('/')))
            path = application->appPath() + QLatin1String("providers/") + path;
        loadPlugin(path);
    }
    // One bad plug-in never stops the others.
    return true;
}

bool PluginsParser::endElement(const QString &, const QString &, const QString &)
{
    --nesting;
    return true;
}

void PluginsParser::loadPlugin(QString path)
{
    // The loader's destructor does not unload the library, so the provider outlives this local.
    QPluginLoader loader(PlatformPath::resolve(path));
    QObject *root = loader.instance();
    // A root object that is not a provider is treated as not loaded.
    IProvider *provider = root ? qobject_cast<IProvider *>(root) : nullptr;
    if (!provider) {
        qCDebug(KELVANE_CORE) << "Provider not loaded:" << path
                              << (root ? QStringLiteral("its root object is no IProvider") : loader.errorString());
        // Only the part after the last slash is shown, a.dll for /app/providers/a.dll; a path with
        // backslashes alone is shown whole.
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        const QString shown = slash < 0 ? path : path.mid(slash + 1);
        MessageBoxes::information(QStringLiteral("Error"),
                                  QCoreApplication::translate("KelvaneCore", "Could not load ") + shown);
        return;
    }
    const QString name = provider->Name();
    // Entered before Initialize, so the provider can already be found by name while it sets itself
    // up.
    application->providers[name] = provider;
    provider->Initialize(application);
    names.append(name);
}
