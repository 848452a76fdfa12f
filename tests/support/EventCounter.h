#ifndef KELVANE_EVENTCOUNTER_H
#define KELVANE_EVENTCOUNTER_H

#include <QEvent>
#include <QObject>

// Counts the events of one type that reach the objects it filters.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QEvent::Type type)
        : type(type)
    {
    }

    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type)
            ++count;
        return false;
    }

private:
    QEvent::Type type;
};

#endif
