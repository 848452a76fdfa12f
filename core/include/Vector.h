#ifndef KELVANE_VECTOR_H
#define KELVANE_VECTOR_H

#include "KelvaneExport.h"

#include <QObject>

// An acceleration in metres per second squared, filled by the orientation
// sensor. It shows scripts nothing of its own: it exists so that native code
// can hand one to getVector through a script value.
class KELVANE_EXPORT Vector : public QObject
{
    Q_OBJECT

public:
    explicit Vector(QObject *parent = nullptr);

    double x;
    double y;
    double z;
};

#endif
