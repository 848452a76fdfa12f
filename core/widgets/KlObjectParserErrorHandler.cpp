/*
 * Passes warnings, errors and fatal errors of the XML reader alike to the engine, with the name of
 * the file.
 */
#include "KlObjectParserErrorHandler.h"

#include "RenderEngine.h"


KlObjectParserErrorHandler::KlObjectParserErrorHandler(RenderEngine *engine, const QString &fileName)
    : engine(engine)
    , fileName(fileName)
{
}

bool KlObjectParserErrorHandler::show(const QXmlParseException &exception)
{
    engine->ShowLoadError(fileName, exception.message());
    // True lets the reader go on; after a fatal error it reports no further content all the same.
    return true;
}

bool KlObjectParserErrorHandler::warning(const QXmlParseException &exception)
{
    return show(exception);
}

bool KlObjectParserErrorHandler::error(const QXmlParseException &exception)
{
    return show(exception);
}

bool KlObjectParserErrorHandler::fatalError(const QXmlParseException &exception)
{
    return show(exception);
}

QString KlObjectParserErrorHandler::errorString() const
{
    return QString(QLatin1String(""));
}
