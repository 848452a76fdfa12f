#include "ScriptErrorBox.h"

#include "MessageBoxes.h"

#include <QScriptEngine>
#include <QStringList>

void ScriptErrorBox(QScriptEngine &engine, bool maximized)
{
    const QString text = engine.uncaughtException().toString() + QLatin1Char('\n')
        + engine.uncaughtExceptionBacktrace().join(QLatin1Char('\n'));
    // Cleared before the box opens: its nested event loop may run more scripts.
    engine.clearExceptions();
    MessageBoxes::critical(QStringLiteral("Script Error"), text, maximized);
}
