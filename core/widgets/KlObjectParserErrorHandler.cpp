#include "KlObjectParserErrorHandler.h"

#include "RenderEngine.h"

#include <QFont>

KlObjectParserErrorHandler::KlObjectParserErrorHandler(RenderEngine *engine)
    : engine(engine)
{
}

bool KlObjectParserErrorHandler::show(const QXmlParseException &exception)
{
    engine->scene.addText(exception.message(), QFont());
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
