#ifndef KELVANE_ATTRIBUTEVALUES_H
#define KELVANE_ATTRIBUTEVALUES_H

#include <QColor>
#include <QString>
#include <QStringList>

// How object files spell numbers, booleans, colours, tuples and word lists.
namespace AttributeValues {

// A value that is not entirely a decimal number reads as 0.
int toInt(const QString &value);
double toDouble(const QString &value);
// True only for the exact text "true".
bool toBool(const QString &value);
// Hex pairs red, green, blue and, past six characters, alpha (255 otherwise);
// a pair that is not hexadecimal, or missing, reads as 0.
QColor toColor(const QString &value);
// Parts separated by ";", empty parts dropped.
QStringList tuple(const QString &value);
// The integers of a tuple; false when it has fewer than `count` parts.
bool integers(const QString &value, int count, int *out);
// Words separated by "|", empty parts kept.
QStringList words(const QString &value);
}

#endif
