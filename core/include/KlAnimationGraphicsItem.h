#ifndef KELVANE_KLANIMATIONGRAPHICSITEM_H
#define KELVANE_KLANIMATIONGRAPHICSITEM_H

#include "KlAnimatedPixmapProvider.h"
#include "KlGraphicEventItem.h"

#include <QPointer>
#include <QRectF>

class KlAnimation;

// The item of an animation: it shows one frame of its provider and steps the
// frames on a timer of its own. A pass counts when the counter lands on the
// last frame; a finite animation stops there, so one started with 0 passes
// (or restarted after it ran out) plays without end, as does one with -1.
// While the engine is suspended only finite playing animations stop; they
// go on when it resumes. A provider without frames keeps the item playing
// on frame 0; without a provider the item draws nothing and a tick stops it.
class KELVANE_EXPORT KlAnimationGraphicsItem : public KlGraphicEventItem<QGraphicsItem>
{
    Q_OBJECT

public:
    KlAnimationGraphicsItem(KlAnimation *owner, KlAnimatedPixmapProvider *provider, QGraphicsItem *parent,
                            int loopTimes, bool playing, int startFrame, int fps);
    ~KlAnimationGraphicsItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void play();
    void stop();
    // Shows `frame` when it is one of the provider's; the next frame comes a
    // full interval later.
    void gotoFrame(int frame);
    // Only stored; playing does not read it.
    void setStartFrame(int frame);
    // Takes a new provider and starts over, stopped unless `playing`.
    void setAnimation(KlAnimatedPixmapProvider *provider, int loopTimes, bool playing, int startFrame, int fps);

    bool isPlaying();
    int frames();
    int fps();
    int duration();
    int currentFrame();

    QRectF bounds;
    QPointer<KlAnimatedPixmapProvider> provider;
    bool playing;
    int frameIndex;
    int pendingStartFrame;
    int framesPerSecond;
    int loopsLeft;
    int timerId;
    int interval;
    bool resumePending;

public slots:
    void Suspended();
    void Resumed();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // Frames per second below 1 count as 1; the interval is 1 ms at the
    // least, so that a high rate does not keep the event loop busy.
    void setFramesPerSecond(int fps);
    void killFrameTimer();
    void startFrameTimer();
};

#endif
