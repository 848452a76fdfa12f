/*
 * Builds a QObject whose x, y and z start at zero.
 */
#include "Vector.h"

Vector::Vector(QObject *parent)
    : QObject(parent)
    , x(0)
    , y(0)
    , z(0)
{
}
