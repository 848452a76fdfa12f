#ifndef KELVANE_CORELOGCAPTURE_H
#define KELVANE_CORELOGCAPTURE_H

#include "MessageCapture.h"

#include <QLoggingCategory>

struct CoreCategoryFilter
{
    static bool takes(const QMessageLogContext &context, const QString &)
    {
        return context.category && qstrcmp(context.category, "kelvane.core") == 0;
    }
};

// The messages of the "kelvane.core" category while it lives. `enabled`
// turns the category's debug output on, as QT_LOGGING_RULES would.
class CoreLogCapture : public MessageCapture<CoreCategoryFilter>
{
public:
    explicit CoreLogCapture(bool enabled)
    {
        if (enabled)
            QLoggingCategory::setFilterRules(QStringLiteral("kelvane.core.debug=true"));
    }
    ~CoreLogCapture() { QLoggingCategory::setFilterRules(QString()); }
};

#endif
