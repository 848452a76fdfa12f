#ifndef KELVANE_GESTUREPARAM_H
#define KELVANE_GESTUREPARAM_H

#include <QObject>

// A gesture handed to providers; valid only during the signal.
class GestureParam : public QObject
{
public:
    bool flag = false;
    int gesture = 0;
};

#endif
