#ifndef GESTUREPARAM_H
#define GESTUREPARAM_H

#include <QObject>

// A gesture handed to providers; valid only during the signal.
class GestureParam : public QObject
{
public:
    bool flag = false;
    int gesture = 0;
};

#endif
