/*
 * Ties an animation object to the graphics item that plays it and to the provider that supplies
 * its frames. Loading from XML builds the provider first, then the item on top of it; without an
 * Image attribute neither exists. The playback methods forward to the item, and without one the
 * queries answer 0 or false and the commands do nothing. The item holds a plain use of the
 * provider, so a swap has to hand over the new provider before the old one is deleted.
 */
#include "KlAnimation.h"

#include "AttributeValues.h"
#include "KindAttributeNames.h"
#include "KindItems.h"
#include "KlAnimationGraphicsItem.h"
#include "KlStaticAnimatedPixmapProvider.h"
#include "RenderEngine.h"
#include "ViewRepaint.h"

#include <QGraphicsView>
#include <QXmlAttributes>

namespace {

// Unlike other tuples, an empty part counts here, as 0.
bool frameSizeOf(const QString &value, QSizeF *size)
{
    const QStringList parts = value.split(QLatin1Char(';'));
    // Parts after the second are ignored, and with fewer than two the caller's size stays as it
    // was. For example, "64;32;9" gives 64 by 32, while "64" changes nothing.
    if (parts.size() < 2)
        return false;
    *size = QSizeF(AttributeValues::toInt(parts.at(0)), AttributeValues::toInt(parts.at(1)));
    return true;
}

} // namespace

KlAnimation::KlAnimation(RenderEngine *engine)
    : KlObject(engine)
    , animationItem(nullptr)
    , instantUpdate(true)
{
}

KlAnimation::~KlAnimation()
{
    // The item goes first because it paints through the provider.
    delete animationItem;
    animationItem = nullptr;
    if (provider)
        provider->deleteLater();
}

QGraphicsItem *KlAnimation::GetItem()
{
    return animationItem;
}

const QSet<QString> &KindAttributeNames::animation()
{
    // Has to hold each name that BeginLoadFromXML compares against, so a new attribute is added in
    // both places.
    static const QSet<QString> names{QStringLiteral("Image"),         QStringLiteral("FrameSize"),
                                     QStringLiteral("InstantUpdate"), QStringLiteral("StartFrame"),
                                     QStringLiteral("FPS"),           QStringLiteral("Frames"),
                                     QStringLiteral("Rows"),          QStringLiteral("Columns"),
                                     QStringLiteral("Playing"),       QStringLiteral("LoopTimes")};
    return names;
}

void KlAnimation::BeginLoadFromXML(const QXmlAttributes &attributes)
{
    using namespace AttributeValues;
    bool hasImage = false;
    QString image;
    // Stays at -1 by -1 unless FrameSize holds at least two parts.
    QSizeF frameSize(-1, -1);
    int startFrame = 0;
    int framesPerSecond = 1;
    int frameCount = 1;
    int rows = 1;
    int columns = 1;
    bool playing = false;
    int loopTimes = 1;

    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.localName(i);
        const QString value = attributes.value(i);
        if (name == QLatin1String("Image")) {
            hasImage = true;
            image = value;
        } else if (name == QLatin1String("FrameSize")) {
            frameSizeOf(value, &frameSize);
        } else if (name == QLatin1String("InstantUpdate")) {
            instantUpdate = toBool(value);
        } else if (name == QLatin1String("StartFrame")) {
            startFrame = toInt(value);
        } else if (name == QLatin1String("FPS")) {
            framesPerSecond = toInt(value);
        } else if (name == QLatin1String("Frames")) {
            frameCount = toInt(value);
        } else if (name == QLatin1String("Rows")) {
            rows = toInt(value);
        } else if (name == QLatin1String("Columns")) {
            columns = toInt(value);
        } else if (name == QLatin1String("Playing")) {
            playing = toBool(value);
        } else if (name == QLatin1String("LoopTimes")) {
            // The spelling "Infinit" is what the format expects; it becomes -1, which the item's
            // timer does not count down. Any other text goes through toInt.
            loopTimes = value == QLatin1String("Infinit") ? -1 : toInt(value);
        }
    }
    // An Image attribute with an empty value still counts as present; here it is the attribute
    // itself that matters.
    if (!hasImage)
        return;

    // The provider has to exist before the item, whose constructor reads the frame size from it
    // and may start playing straight away.
    provider = new KlStaticAnimatedPixmapProvider(image, frameSize, frameCount, columns, rows, engine);
    animationItem = new KlAnimationGraphicsItem(this, provider, KindItems::parentItemFor(this), loopTimes, playing,
                                                startFrame, framesPerSecond);
    KindItems::place(this, animationItem);
    item = animationItem;
}

void KlAnimation::setAnimation(QString image, QSizeF frameSize, int frames, int columns, int rows, int loopTimes,
                               bool playing, int startFrame, int fps)
{
    if (!animationItem)
        return;
    // Stops the timer before anything is exchanged, so no tick falls on a half-changed animation.
    animationItem->stop();
    auto *newProvider = new KlStaticAnimatedPixmapProvider(image, frameSize, frames, columns, rows, engine);
    animationItem->setAnimation(newProvider, loopTimes, playing, startFrame, fps);
    // By now the item uses the new provider, so the old one can go.
    delete provider;
    provider = newProvider;
    // The new frame size may differ, so a size cached from the old animation no longer holds.
    InvalidateSizeCache();
}

void KlAnimation::play()
{
    if (animationItem)
        animationItem->play();
}

void KlAnimation::stop()
{
    if (animationItem)
        animationItem->stop();
}

int KlAnimation::fps()
{
    return animationItem ? animationItem->fps() : 0;
}

int KlAnimation::duration()
{
    return animationItem ? animationItem->duration() : 0;
}

int KlAnimation::frames()
{
    return animationItem ? animationItem->frames() : 0;
}

void KlAnimation::gotoFrame(int frame)
{
    if (!animationItem)
        return;
    animationItem->gotoFrame(frame);
    // During loading the frame change is left to the item's ordinary update.
    if (instantUpdate && engine && !engine->loading())
        repaint();
}

void KlAnimation::setStartFrame(int frame)
{
    if (animationItem)
        animationItem->setStartFrame(frame);
}

int KlAnimation::currentFrame()
{
    return animationItem ? animationItem->currentFrame() : 0;
}

bool KlAnimation::isPlaying()
{
    return animationItem && animationItem->isPlaying();
}

// Paints the item's screen area at once, past the scene's deferred update.
void KlAnimation::repaint()
{
    QGraphicsView *view = engine->view();
    if (!view)
        return;
    // The bounding rectangle is mapped to the scene as a polygon, so a rotated or scaled item
    // still yields the region it covers in the view.
    const QPolygonF inScene = animationItem->mapToScene(animationItem->boundingRect());
    repaintViewAtOnce(view, QRegion(view->mapFromScene(inScene), Qt::OddEvenFill));
}

void KlAnimation::scheduleForRemoval()
{
    if (animationItem) {
        // The timer is stopped before the provider is deleted below; the item itself lives on
        // until the destructor.
        animationItem->stop();
        // A suspended item must not start again at the next resume.
        animationItem->resumePending = false;
        KindItems::detach(this, animationItem);
    }
    delete provider;
    KlObject::scheduleForRemoval();
}
