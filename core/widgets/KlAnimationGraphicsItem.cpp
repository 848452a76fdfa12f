/*
 * Plays a sequence of frames on a Qt timer and paints the current one through the provider. Each
 * tick advances the frame index, wraps it at the end and counts down the remaining loops, where -1
 * means endless. The timer runs while playing is true, so methods that change the frame or the
 * speed stop it first and start it again afterwards. Engine suspension pauses animations with a
 * finite loop count and resumes just those it paused.
 */
#include "KlAnimationGraphicsItem.h"

#include "IntRange.h"
#include "KlAnimation.h"
#include "RenderEngine.h"

#include <QTimerEvent>

KlAnimationGraphicsItem::KlAnimationGraphicsItem(KlAnimation *owner, KlAnimatedPixmapProvider *provider,
                                                 QGraphicsItem *parent, int loopTimes, bool playing,
                                                 int startFrame, int fps)
    : KlGraphicEventItem<QGraphicsItem>(owner, parent)
    , provider(provider)
    , playing(false)
    , frameIndex(startFrame)
    , pendingStartFrame(0)
    , framesPerSecond(1)
    , loopsLeft(loopTimes)
    , timerId(0)
    , interval(1000)
    , resumePending(false)
{
    // Sets the interval before play below starts a timer with it.
    setFramesPerSecond(fps);
    const QSizeF size = provider ? provider->frameSize() : QSizeF();
    bounds = QRectF(0, 0, size.width(), size.height());
    // This tests the constructor's parameter, which hides the member; the member is still false,
    // as play needs it to be.
    if (playing)
        play();
    if (RenderEngine *engine = RenderEngine::getInstance()) {
        QObject::connect(engine, &RenderEngine::Suspended, this, &KlAnimationGraphicsItem::Suspended);
        QObject::connect(engine, &RenderEngine::Resumed, this, &KlAnimationGraphicsItem::Resumed);
    }
}

KlAnimationGraphicsItem::~KlAnimationGraphicsItem()
{
    killFrameTimer();
    provider = nullptr;
}

QRectF KlAnimationGraphicsItem::boundingRect() const
{
    return bounds;
}

void KlAnimationGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (provider)
        provider->paintFrame(frameIndex, painter, bounds);
}

void KlAnimationGraphicsItem::setFramesPerSecond(int fps)
{
    framesPerSecond = qMax(1, fps);
    // Whole milliseconds: 60 frames a second give 1000 / 60 = 16. Above 1000 the division yields
    // 0, which is raised to 1.
    interval = qMax(1, 1000 / framesPerSecond);
}

void KlAnimationGraphicsItem::killFrameTimer()
{
    if (timerId) {
        killTimer(timerId);
        timerId = 0;
    }
}

void KlAnimationGraphicsItem::startFrameTimer()
{
    timerId = startTimer(interval, Qt::PreciseTimer);
}

void KlAnimationGraphicsItem::play()
{
    if (timerId || playing)
        return;
    startFrameTimer();
    playing = true;
}

void KlAnimationGraphicsItem::stop()
{
    killFrameTimer();
    playing = false;
}

void KlAnimationGraphicsItem::gotoFrame(int frame)
{
    // A frame outside the sequence is ignored, which also covers a missing provider, as frames is
    // 0 then.
    if (frame < 0 || frame >= frames())
        return;
    // Restarting the timer shows the chosen frame for a full interval instead of the rest of the
    // old one.
    if (playing)
        killFrameTimer();
    frameIndex = frame;
    if (playing)
        startFrameTimer();
    update(bounds);
}

void KlAnimationGraphicsItem::setStartFrame(int frame)
{
    pendingStartFrame = frame;
}

void KlAnimationGraphicsItem::setAnimation(KlAnimatedPixmapProvider *newProvider, int loopTimes, bool playing,
                                           int startFrame, int fps)
{
    // Qt has to be told before bounds changes, or its scene index keeps the old rectangle.
    prepareGeometryChange();
    killFrameTimer();
    provider = newProvider;
    frameIndex = startFrame;
    setFramesPerSecond(fps);
    const QSizeF size = provider ? provider->frameSize() : QSizeF();
    bounds = QRectF(0, 0, size.width(), size.height());
    loopsLeft = loopTimes;
    resumePending = false;
    // Cleared on the member because play returns early while it is set.
    this->playing = false;
    if (playing)
        play();
    update(bounds);
}

bool KlAnimationGraphicsItem::isPlaying()
{
    return playing;
}

int KlAnimationGraphicsItem::frames()
{
    return provider ? provider->frameCount() : 0;
}

int KlAnimationGraphicsItem::fps()
{
    return framesPerSecond;
}

int KlAnimationGraphicsItem::duration()
{
    // Milliseconds for one pass, multiplied in 64 bits so that a large frame count cannot
    // overflow: at 25 frames a second, 10 frames last 40 * 10 = 400.
    return IntRange::clamp(qint64(interval) * frames());
}

int KlAnimationGraphicsItem::currentFrame()
{
    return frameIndex;
}

void KlAnimationGraphicsItem::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId) {
        KlGraphicEventObjectBase::timerEvent(event);
        return;
    }
    // The provider went away with its object: there is nothing to show.
    if (!provider) {
        stop();
        return;
    }
    const int count = frames();
    // A start frame beyond the last wraps too, rather than counting on unseen;
    // without frames the counter stays on 0.
    frameIndex = qint64(frameIndex) + 1 >= count ? 0 : frameIndex + 1;
    update(bounds);
    // A loop counts as done on arrival at the last frame, not on the wrap after it, so the final
    // loop stops with the last frame showing. With 4 frames and one loop started at frame 0, the
    // third tick reaches frame 3 and stops.
    if (qint64(frameIndex) == qint64(count) - 1 && loopsLeft > -1) {
        --loopsLeft;
        if (loopsLeft == 0)
            stop();
    }
}

void KlAnimationGraphicsItem::Suspended()
{
    if (loopsLeft > -1 && playing) {
        // The flag remembers the pause, since stop clears playing.
        resumePending = true;
        stop();
    }
}

void KlAnimationGraphicsItem::Resumed()
{
    if (resumePending)
        play();
    resumePending = false;
}
