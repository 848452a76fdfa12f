/*
 * Declares a group whose clipping rectangle is resized in steps from QObject timer events, so an
 * animated mask advances only while the event loop runs.
 */
#ifndef KELVANE_KLMASKGROUP_H
#define KELVANE_KLMASKGROUP_H

#include "KlObject.h"

class KlRectMaskGraphicsItem;

// A group whose children are clipped to a rectangle that scripts can set or animate.
class KELVANE_EXPORT KlMaskGroup : public KlObject
{
    Q_OBJECT

public:
    explicit KlMaskGroup(RenderEngine *engine);
    ~KlMaskGroup() override;

    QGraphicsItem *GetItem() override;
    void BeginLoadFromXML(const QXmlAttributes &attributes) override;
    // Takes a non-const reference, so a temporary QRect cannot bind to it.
    void setArea(QRect &r);

public slots:
    void setArea(int x, int y, int w, int h);
    // Both size parameters hide the fields of the same names, which the body reaches only through
    // this->.
    void doMaskTransformation(int destWidth, int destHeight, int fps, int duration);
    void stopMaskTransformation();

protected:
    void timerEvent(QTimerEvent *event) override;
    void scheduleForRemoval() override;

private:
    void setMaskRect(const QRectF &rect);

    KlRectMaskGraphicsItem *maskItem;
    int timerId;
    int destWidth = 0;
    int destHeight = 0;
    int startWidth = 0;
    int startHeight = 0;
    int steps = 0;
    int step = 0;
};

#endif
