/*
 * Resolves a path by the platform's rules, passing it through UTF-8.
 */
#include "PlatformPath.h"

#include <PathRules.h>

namespace PlatformPath {

QString resolve(const QString &path)
{
    return QString::fromStdString(PathRules::resolve(path.toStdString()));
}

} // namespace PlatformPath
