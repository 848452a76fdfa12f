#ifndef KELVANE_MESSAGEBOXES_H
#define KELVANE_MESSAGEBOXES_H

#include "KelvaneExport.h"

#include <QString>

// Every Qt box of the engine goes through here, so that a box journal, when
// one is set, receives it instead of a modal dialog.
namespace MessageBoxes {

KELVANE_EXPORT void information(const QString &title, const QString &text);
KELVANE_EXPORT void critical(const QString &title, const QString &text, bool maximized);
}

#endif
