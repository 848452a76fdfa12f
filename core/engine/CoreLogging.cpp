/*
 * Defines the engine's logging category, with debug messages off by default.
 */
#include "CoreLogging.h"

Q_LOGGING_CATEGORY(KELVANE_CORE, "kelvane.core", QtInfoMsg)
