#ifndef KELVANE_PLATFORMPATH_H
#define KELVANE_PLATFORMPATH_H

#include <QString>

// Every file the core opens goes through here: the platform's path rules map
// the phone's separators and letter case onto this file system.
namespace PlatformPath {

QString resolve(const QString &path);
}

#endif
