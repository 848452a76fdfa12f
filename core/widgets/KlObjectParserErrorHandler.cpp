#include "KlObjectParserErrorHandler.h"

#include "CoreLogging.h"
#include "RenderEngine.h"

KlObjectParserErrorHandler::KlObjectParserErrorHandler(RenderEngine *engine, const QString &fileName)
    : engine(engine)
    , fileName(fileName)
{
}

bool KlObjectParserErrorHandler::show(const QXmlParseException &exception)
{
    // The scene shows the reader's words only; the log adds where.
    qCWarning(KELVANE_CORE) << "Object file error:" << exception.message() << "in" << fileName << "line"
                            << exception.lineNumber();
    engine->ShowLoadError(fileName, exception.message());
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
