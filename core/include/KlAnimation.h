#ifndef KELVANE_KLANIMATION_H
#define KELVANE_KLANIMATION_H

#include "KlObject.h"

#include <QPointer>
#include <QSizeF>

class KlAnimatedPixmapProvider;
class KlAnimationGraphicsItem;

// A widget object that plays the frames of a sprite sheet. Without an image
// it has no item: its slots then do nothing and answer 0 or false.
class KELVANE_EXPORT KlAnimation : public KlObject
{
    Q_OBJECT
    Q_PROPERTY(int currentFrame READ currentFrame)
    Q_PROPERTY(int fps READ fps)
    Q_PROPERTY(int frames READ frames)

public:
    explicit KlAnimation(RenderEngine *engine);
    ~KlAnimation() override;

    QGraphicsItem *GetItem() override;
    void BeginLoadFromXML(const QXmlAttributes &attributes) override;

    // Replaces the sheet and starts over; `loopTimes` -1 plays without end.
    void setAnimation(QString image, QSizeF frameSize, int frames, int columns, int rows, int loopTimes,
                      bool playing, int startFrame, int fps);

public slots:
    void play();
    void stop();
    int fps();
    int duration();
    int frames();
    // With "InstantUpdate" the frame is on screen before the call returns,
    // except while an object file is loading.
    void gotoFrame(int frame);
    void setStartFrame(int frame);
    int currentFrame();
    bool isPlaying();

protected:
    void scheduleForRemoval() override;

private:
    void repaint();

    KlAnimationGraphicsItem *animationItem;
    QPointer<KlAnimatedPixmapProvider> provider;
    bool instantUpdate;
};

#endif
