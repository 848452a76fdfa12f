#ifndef KELVANE_CORELOGGING_H
#define KELVANE_CORELOGGING_H

#include <QLoggingCategory>

// What the engine passes over without a word to the user: unknown elements,
// script files that do not read, plug-ins that do not load. Off unless QT_LOGGING_RULES turns on
// "kelvane.core.debug".
// As warnings, always on: where an object file's XML error or a script's
// syntax error stands, beside the text or box the user sees.
Q_DECLARE_LOGGING_CATEGORY(KELVANE_CORE)

#endif
