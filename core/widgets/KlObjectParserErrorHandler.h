#ifndef KELVANE_KLOBJECTPARSERERRORHANDLER_H
#define KELVANE_KLOBJECTPARSERERRORHANDLER_H

#include <QXmlDefaultHandler>

class RenderEngine;

// Shows the reader's complaints about an object file as text in the scene,
// one text per file, and logs each with the file and line.
class KlObjectParserErrorHandler : public QXmlDefaultHandler
{
public:
    KlObjectParserErrorHandler(RenderEngine *engine, const QString &fileName);

    bool warning(const QXmlParseException &exception) override;
    bool error(const QXmlParseException &exception) override;
    bool fatalError(const QXmlParseException &exception) override;
    QString errorString() const override;

private:
    bool show(const QXmlParseException &exception);

    RenderEngine *engine;
    QString fileName;
};

#endif
