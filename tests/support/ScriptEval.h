#ifndef KELVANE_SCRIPTEVAL_H
#define KELVANE_SCRIPTEVAL_H

#include <RenderEngine.h>

#include <QDebug>

// Evaluates test script in the engine's global scope; an exception is
// logged, so a failing check shows what the script threw.
inline QScriptValue evaluateLogged(RenderEngine &engine, const QString &script)
{
    engine.scriptEngine.clearExceptions();
    const QScriptValue result = engine.scriptEngine.evaluate(script);
    if (engine.scriptEngine.hasUncaughtException())
        qWarning() << "script failed:" << result.toString();
    return result;
}

#endif
