#ifndef KELVANE_KINDATTRIBUTENAMES_H
#define KELVANE_KINDATTRIBUTENAMES_H

#include <QSet>
#include <QString>

// The attribute names each built-in kind reads in its BeginLoadFromXML; each
// table stands beside that code, in the kind's own file. The reader logs a
// name that neither the common attributes nor the kind take.
namespace KindAttributeNames {

const QSet<QString> &group();
const QSet<QString> &mask();
const QSet<QString> &image();
const QSet<QString> &text();
const QSet<QString> &animation();
const QSet<QString> &shape();
const QSet<QString> &layoutGroup();
const QSet<QString> &spinGroup();

// The names of the built-in kind an element name builds; null for any other
// element, a plug-in kind's included, whose names only the plug-in knows.
const QSet<QString> *ofElement(const QString &elementName);
}

#endif
