#ifndef KELVANE_GRABWARNINGS_H
#define KELVANE_GRABWARNINGS_H

#include "MessageCapture.h"

// Qt's warnings about mouse grabs. Each is a grab given back that the item
// did not hold, or one taken by an item that cannot hold it.
struct GrabWarningFilter
{
    static bool takes(const QMessageLogContext &, const QString &message)
    {
        return message.startsWith(QLatin1String("QGraphicsItem::grabMouse"))
               || message.startsWith(QLatin1String("QGraphicsItem::ungrabMouse"));
    }
};

using GrabWarnings = MessageCapture<GrabWarningFilter>;

#endif
