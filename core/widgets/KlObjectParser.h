#ifndef KELVANE_KLOBJECTPARSER_H
#define KELVANE_KLOBJECTPARSER_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QXmlDefaultHandler>

class KlObject;
class RenderEngine;

// One object whose element is open, with the level of that element.
class KlObjectParserEntry
{
public:
    KlObject *object = nullptr;
    int depth = 0;
    // The element's name, for log lines.
    QString element;
};

// Reads an object file and builds its objects, in document order.
class KlObjectParser : public QXmlDefaultHandler
{
public:
    KlObjectParser(KlObject *loadParent, RenderEngine *engine, QString &idOverride, bool raiseOnLoad, void *userData);
    KlObjectParser(KlObject *loadParent, RenderEngine *engine, QString path, QString &idOverride, bool raiseOnLoad,
                   void *userData);
    ~KlObjectParser() override;

    void setDocumentLocator(QXmlLocator *locator) override;
    bool startDocument() override;
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &atts) override;
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override;
    bool characters(const QString &text) override;
    QString errorString() const override;

    KlObject *result() const { return firstObject; }
    // The file being read, named in log lines.
    void setFileName(const QString &name) { fileName = name; }

private:
    void startRoot(const QXmlAttributes &atts);
    void startScript(const QXmlAttributes &atts);
    void startObject(const QString &qName, const QXmlAttributes &atts);
    void endScript();
    KlObject *innermostObject() const;
    bool buildsIntoRemovedObject() const;
    static void elementOpened(KlObject *object);
    static void elementClosed(KlObject *object);
    bool bind(KlObject *object, const QString &element, const QXmlAttributes &atts, bool ignorePosition,
              const QString &id);
    void logUnknownAttribute(const QString &name, const QString &element) const;

    bool inlineScript = false;
    int depth = 0;
    KlObject *loadParent;
    bool building;
    QStringList pathParts;
    QString idOverride;
    int matchedParts;
    int targetDepth = 0;
    bool finished = false;
    RenderEngine *engine;
    KlObject *firstObject = nullptr;
    bool raiseOnLoad;
    QString scriptFunction;
    void *userData;
    QList<KlObjectParserEntry *> openObjects;

    // The reader hands text over in pieces; an inline script runs whole, at its end tag.
    QString scriptText;
    // The file's line on which the inline script's text begins.
    int scriptLine = 1;
    QXmlLocator *locator = nullptr;
    // The level of an element skipped with its content; 0 while none is.
    int skipDepth = 0;
    // Every open element, Sections included: the reader recurses once per level.
    int nesting = 0;
    QString fileName;
    // The attributes of the element being bound that no common attribute took;
    // kept between elements so that it is allocated once per file.
    QVector<int> leftToKind;
};

#endif
