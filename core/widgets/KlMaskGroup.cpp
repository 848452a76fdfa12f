/*
 * Gives an object a rectangular item, read as two corners from its attributes, and can change its
 * size step by step on a timer. Later changes of the rectangle go through setMaskRect, so the
 * cached size is dropped with them. The item exists only once BeginLoadFromXML has run, and at
 * most one size animation runs at a time.
 */
#include "KlMaskGroup.h"

#include "AttributeValues.h"
#include "IntRange.h"
#include "KindAttributeNames.h"
#include "KindItems.h"
#include "KlRectMaskGraphicsItem.h"

#include <QTimerEvent>
#include <QXmlAttributes>

KlMaskGroup::KlMaskGroup(RenderEngine *engine)
    : KlObject(engine)
    , maskItem(nullptr)
    , timerId(0)
{
}

KlMaskGroup::~KlMaskGroup()
{
    stopMaskTransformation();
    delete maskItem;
    maskItem = nullptr;
}

QGraphicsItem *KlMaskGroup::GetItem()
{
    return maskItem;
}

const QSet<QString> &KindAttributeNames::mask()
{
    // Keep this in step with the attribute that BeginLoadFromXML looks for.
    static const QSet<QString> names{QStringLiteral("Rect")};
    return names;
}

void KlMaskGroup::BeginLoadFromXML(const QXmlAttributes &attributes)
{
    clipsContent = true;
    QRect rect(0, 0, 1, 1);
    for (int i = 0; i < attributes.count(); ++i) {
        int corners[4];
        // The second corner lies inside the rectangle: corners 0, 0 and 9, 19 give 10 by 20. A
        // value that does not read as four integers leaves the 1 by 1 default.
        if (attributes.localName(i) == QLatin1String("Rect")
            && AttributeValues::integers(attributes.value(i), 4, corners))
            rect = QRect(QPoint(corners[0], corners[1]), QPoint(corners[2], corners[3]));
    }
    maskItem = new KlRectMaskGraphicsItem(this, KindItems::parentItemFor(this), rect);
    KindItems::place(this, maskItem);
    item = maskItem;
}

void KlMaskGroup::setMaskRect(const QRectF &rect)
{
    if (!maskItem)
        return;
    maskItem->setRect(rect);
    InvalidateSizeCache();
}

void KlMaskGroup::setArea(int x, int y, int w, int h)
{
    setMaskRect(QRectF(x, y, w, h));
}

void KlMaskGroup::setArea(QRect &r)
{
    // QRect's own width and height overflow for a rectangle across the int range.
    setMaskRect(QRectF(r.x(), r.y(), double(qint64(r.right()) - r.left() + 1),
                       double(qint64(r.bottom()) - r.top() + 1)));
}

void KlMaskGroup::doMaskTransformation(int destWidth, int destHeight, int fps, int duration)
{
    stopMaskTransformation();
    if (!maskItem || fps <= 0 || fps > 1000)
        return;
    // The limits on fps keep this at 1 or more. At 100 fps a duration of 100 gives an interval of
    // 10 and 10 steps. A duration below one interval changes no size, though a running animation
    // has already been stopped.
    const int interval = 1000 / fps;
    if (duration / interval < 1)
        return;

    this->destWidth = destWidth;
    this->destHeight = destHeight;
    startWidth = IntRange::truncate(maskItem->rect.width());
    startHeight = IntRange::truncate(maskItem->rect.height());
    steps = duration / interval;
    step = 0;
    timerId = startTimer(interval, Qt::PreciseTimer);
}

void KlMaskGroup::stopMaskTransformation()
{
    if (timerId) {
        killTimer(timerId);
        timerId = 0;
    }
}

void KlMaskGroup::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId) {
        KlObject::timerEvent(event);
        return;
    }
    // The position stays and only the size changes: from 100 to 200 in 10 steps, each tick adds
    // 10, so the third sets 130.
    ++step;
    // Wide: the sizes of a file or a script may lie the whole int range apart.
    const int width = IntRange::clamp(startWidth + ((qint64(destWidth) - startWidth) / steps) * step);
    const int height = IntRange::clamp(startHeight + ((qint64(destHeight) - startHeight) / steps) * step);
    setMaskRect(QRectF(maskItem->rect.x(), maskItem->rect.y(), width, height));
    if (step >= steps)
        stopMaskTransformation();
}

void KlMaskGroup::scheduleForRemoval()
{
    KindItems::detach(this, maskItem);
    // Stopped before the base class takes over, so that no further tick resizes the mask.
    stopMaskTransformation();
    KlObject::scheduleForRemoval();
}
