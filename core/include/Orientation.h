#ifndef KELVANE_ORIENTATION_H
#define KELVANE_ORIENTATION_H

#include <QMetaType>

// 0 to 5: the dominant axis and its sign (x, y, z); 6: no sensor running.
// The sensor service's own values (0 to 15) travel in the same type.
enum Orientation : int {};

Q_DECLARE_METATYPE(Orientation)

#endif
