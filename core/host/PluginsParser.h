#ifndef KELVANE_PLUGINSPARSER_H
#define KELVANE_PLUGINSPARSER_H

#include <QList>
#include <QString>
#include <QXmlDefaultHandler>

class Application;

// Reads "providers/providers.xml" and loads each provider plug-in it names.
class PluginsParser : public QXmlDefaultHandler
{
public:
    explicit PluginsParser(Application *application);

    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &atts) override;
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override;

    Application *application;
    QList<QString> names;

private:
    void loadPlugin(QString path);

    // Every open element: the reader recurses once per level.
    int nesting = 0;
};

#endif
