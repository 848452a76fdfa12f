/*
 * Exports the marked classes while KELVANECORE_LIBRARY is defined, and imports them otherwise.
 */
#ifndef KELVANE_EXPORT_H
#define KELVANE_EXPORT_H

#include <QtCore/qglobal.h>

#if defined(KELVANECORE_LIBRARY)
#define KELVANE_EXPORT Q_DECL_EXPORT
#else
#define KELVANE_EXPORT Q_DECL_IMPORT
#endif

#endif
