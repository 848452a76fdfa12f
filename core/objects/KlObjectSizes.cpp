/*
 * Answers size questions about an object, from its item's own bounds and from a cached content
 * rectangle that also takes in visible children. The content queries fill the cache on demand
 * through UpdateSizeCache, which recurses down into the children, while invalidation climbs from a
 * child to its parents. An object that clips its content bypasses the cache in these queries and
 * reports its item's bounds with a zero offset.
 */
#include "KlObject.h"

#include "IntRange.h"

#include <QGraphicsItem>

// Size cache and size queries. Products and quotients are taken in single
// precision and truncated towards zero, within the int range.

namespace {

QRectF boundsOf(QGraphicsItem *item)
{
    return item ? item->boundingRect() : QRectF();
}

int truncated(qreal v)
{
    return IntRange::truncate(static_cast<float>(v));
}

} // namespace

int KlObject::width()
{
    return truncated(boundsOf(item).width());
}

int KlObject::height()
{
    return truncated(boundsOf(item).height());
}

int KlObject::swidth()
{
    // The width is truncated before it is scaled and again after: 7.9 wide at factor 1.5 gives 7 *
    // 1.5 = 10.5, so 10.
    return truncated(float(width()) * xScaleFactor);
}

int KlObject::sheight()
{
    return truncated(float(height()) * yScaleFactor);
}

int KlObject::scwidth()
{
    return truncated(float(cwidth()) * xScaleFactor);
}

int KlObject::scheight()
{
    return truncated(float(cheight()) * yScaleFactor);
}

int KlObject::cwidth()
{
    if (clipsContent)
        return truncated(boundsOf(item).width());
    if (!sizeCacheValid)
        UpdateSizeCache();
    return truncated(contentRect.width());
}

int KlObject::cheight()
{
    if (clipsContent)
        return truncated(boundsOf(item).height());
    if (!sizeCacheValid)
        UpdateSizeCache();
    return truncated(contentRect.height());
}

int KlObject::cmiddleX()
{
    // Half the width, shifted by the left offset: width 101 and offset -20 give 30. The 64-bit sum
    // cannot overflow before it is clamped.
    return IntRange::clamp(qint64(cwidth() >> 1) + cdx());
}

int KlObject::cmiddleY()
{
    return IntRange::clamp(qint64(cheight() >> 1) + cdy());
}

int KlObject::cpwidth()
{
    return IntRange::clamp(qint64(cwidth()) + cdx());
}

int KlObject::cpheight()
{
    return IntRange::clamp(qint64(cheight()) + cdy());
}

int KlObject::cdy()
{
    if (clipsContent)
        return 0;
    if (!sizeCacheValid)
        UpdateSizeCache();
    return truncated(contentRect.top());
}

int KlObject::cdx()
{
    if (clipsContent)
        return 0;
    if (!sizeCacheValid)
        UpdateSizeCache();
    return truncated(contentRect.left());
}

int KlObject::scdy()
{
    if (clipsContent)
        return 0;
    if (!sizeCacheValid)
        UpdateSizeCache();
    // Scales the offset before any truncation: a top of -2.5 at factor 2 gives -5, although cdy()
    // reports -2.
    return truncated(float(contentRect.top()) * yScaleFactor);
}

int KlObject::scdx()
{
    if (clipsContent)
        return 0;
    if (!sizeCacheValid)
        UpdateSizeCache();
    return truncated(float(contentRect.left()) * xScaleFactor);
}

void KlObject::scaleToSize(int width, int height)
{
    const int currentWidth = this->width();
    const int currentHeight = this->height();
    // An empty object has no factor that would bring it to the size.
    if (currentWidth == 0 || currentHeight == 0)
        return;
    // The factors replace the current ones and are taken from the unscaled size, so 50 to 100 is
    // factor 2 whatever the scale was.
    scale(float(width) / float(currentWidth), float(height) / float(currentHeight));
}

void KlObject::InvalidateSizeCache()
{
    sizeCacheValid = false;
    // A parent that clips its children keeps its size whatever they do.
    if (parent && !(parent->item && (parent->item->flags() & QGraphicsItem::ItemClipsChildrenToShape)))
        InvalidateParentSizeCache();
}

// Leaves this object's own cache valid: moving or scaling it changes what the parent encloses, not
// its own content rectangle.
void KlObject::InvalidateParentSizeCache()
{
    if (parent)
        parent->InvalidateSizeCache();
}

void KlObject::UpdateSizeCache()
{
    if (sizeCacheValid)
        return;
    contentRect = fullRect = boundsOf(item);
    for (KlObject *child : qAsConst(children)) {
        QGraphicsItem *childItem = child->item;
        if (!childItem)
            continue;
        // Hidden children count here, unlike in contentRect below, and the child's transform is
        // applied.
        fullRect = fullRect.united(childItem->mapToParent(childItem->boundingRect()).boundingRect());
        if (!child->visible())
            continue;
        // Must come before the child's contentRect is read, which may be stale.
        child->UpdateSizeCache();
        const float cx = float(child->x());
        const float cy = float(child->y());
        const QRectF c = child->contentRect;
        const float right = cx + float(c.width());
        const float bottom = cy + float(c.height());
        if (float(contentRect.width()) < right)
            contentRect.setWidth(right);
        if (float(contentRect.height()) < bottom)
            contentRect.setHeight(bottom);
        const qint64 left = qint64(truncated(c.x())) + child->x();
        // Only a negative position pulls the left edge out. setLeft keeps the right edge, so the
        // width grows too: 0 to 60 with a child at -10 becomes 70 wide.
        if (float(contentRect.left()) > float(left) && left < 0)
            contentRect.setLeft(left);
        const qint64 top = qint64(truncated(c.y())) + child->y();
        if (float(contentRect.top()) > float(top) && top < 0)
            contentRect.setTop(top);
    }
    sizeCacheValid = true;
}

QRectF KlObject::fullBoundingRect()
{
    UpdateSizeCache();
    return fullRect;
}
