#ifndef KELVANE_XMLNESTING_H
#define KELVANE_XMLNESTING_H

// Qt's XML reader recurses once per element level, so our readers refuse
// anything nested deeper: far beyond any real file, far below a stack overflow.
const int kMaxXmlNesting = 1000;

#endif
