#ifndef KELVANE_SCRIPTERRORBOX_H
#define KELVANE_SCRIPTERRORBOX_H

class QScriptEngine;

// Shows the engine's uncaught exception with its backtrace in a critical
// "Script Error" box; maximized for function calls and timers.
void ScriptErrorBox(QScriptEngine &engine, bool maximized);

#endif
