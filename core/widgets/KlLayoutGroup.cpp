/*
 * Lines up child objects in a column or a row and sizes its own rectangle to fit them. With
 * fixedItemSize at 0 the children follow one another by their own extents, in the order kept in
 * items; any other value gives them equal slots counted from children. Children arrive through
 * ChildInserted or, when dropped, through ObjectDropped, which opens a gap with Layout, places the
 * object across and along the axis, and refits the rectangle with SetArea. The busy flag keeps
 * these two paths from placing the same child twice.
 */
#include "KlLayoutGroup.h"

#include "AttributeValues.h"
#include "IntRange.h"
#include "KindAttributeNames.h"
#include "KindItems.h"
#include "KlGraphicEventObjectBase.h"
#include "KlQGroupGraphicsItem.h"
#include "RenderEngine.h"

#include <QXmlAttributes>

#include <algorithm>

using namespace AttributeValues;

KlLayoutGroup::KlLayoutGroup(RenderEngine *engine)
    : KlObject(engine)
    , groupItem(nullptr)
    , distance(20)
    , crossMargin(20)
    , startMargin(0)
    , endMargin(0)
    , layoutMode(Vertical)
    , marginMode(NearEdge)
    , busy(false)
    , centerChildren(false)
    , canDragOut(true)
    , minimumSize(1, 1)
    , fixedItemSize(0)
{
}

KlLayoutGroup::~KlLayoutGroup()
{
    delete groupItem;
    groupItem = nullptr;
    items.clear();
}

QGraphicsItem *KlLayoutGroup::GetItem()
{
    return groupItem;
}

// The main axis is the one children are lined up along: y when vertical, x when horizontal. The
// result is 64 bits wide so that sums of positions, extents and margins cannot overflow before
// setMainOf clamps them.
qint64 KlLayoutGroup::mainOf(KlObject *c) const
{
    return layoutMode == Vertical ? c->y() : c->x();
}

void KlLayoutGroup::setMainOf(KlObject *c, qint64 value) const
{
    if (layoutMode == Vertical)
        c->setY(IntRange::clamp(value));
    else
        c->setX(IntRange::clamp(value));
}

qint64 KlLayoutGroup::extOf(KlObject *c) const
{
    return layoutMode == Vertical ? c->cpheight() : c->cpwidth();
}

qint64 KlLayoutGroup::leadOf(KlObject *c) const
{
    return layoutMode == Vertical ? c->cdy() : c->cdx();
}

qint64 KlLayoutGroup::midOf(KlObject *c) const
{
    return layoutMode == Vertical ? c->cmiddleY() : c->cmiddleX();
}

// The length of the group's rectangle at right angles to the main axis, or 0 before the item
// exists.
qreal KlLayoutGroup::crossExtent() const
{
    if (!groupItem)
        return 0;
    return layoutMode == Vertical ? groupItem->rect.width() : groupItem->rect.height();
}

// Start of a slot on the main axis, counted from 0. With no start margin, a distance of 20 and an
// item size of 50, slots 0, 1 and 2 start at 20, 90 and 160.
qint64 KlLayoutGroup::slotStart(int slot) const
{
    return qint64(startMargin) + distance + slot * (qint64(fixedItemSize) + distance);
}

KlObject *KlLayoutGroup::lastItem() const
{
    // Entries whose object has been deleted read as null, so the search goes back to the last one
    // still alive.
    for (int i = items.size() - 1; i >= 0; --i) {
        if (items.at(i))
            return items.at(i);
    }
    return nullptr;
}

// Remove takes the children out before the group itself: nothing is refitted then.
bool KlLayoutGroup::beingRemoved()
{
    return !engine || engine->RemovalBegun(this);
}

// Sets the position on the cross axis; the main axis is left alone. In a group 200 wide, a child
// 50 wide with crossMargin 20 lands at 20 for NearEdge and at 200 - 50 - 20 = 130 otherwise. When
// centring, the margin plays no part: a child whose middle is 30 lands at 100 - 30 = 70.
void KlLayoutGroup::placeAcross(KlObject *c)
{
    const qreal e = crossExtent();
    qint64 cross;
    if (centerChildren) {
        const int middle = layoutMode == Vertical ? c->cmiddleX() : c->cmiddleY();
        cross = qint64(IntRange::truncate(e * 0.5)) - middle;
    } else if (marginMode == NearEdge) {
        cross = crossMargin;
    } else {
        const int extent = layoutMode == Vertical ? c->cpwidth() : c->cpheight();
        cross = IntRange::truncate(float(e) - float(extent) - float(crossMargin));
    }
    if (layoutMode == Vertical)
        c->setX(IntRange::clamp(cross));
    else
        c->setY(IntRange::clamp(cross));
}

void KlLayoutGroup::ChildInserted(KlObject *child)
{
    // While busy, ObjectDropped is moving a child in and places it itself afterwards.
    if (busy || !child || beingRemoved())
        return;
    placeAcross(child);
    if (fixedItemSize != 0) {
        // The count includes the new child, so it gets the last slot.
        setMainOf(child, slotStart(children.size() - 1));
    } else {
        KlObject *last = lastItem();
        // The first child starts at the start margin plus one distance. After a child at 20 with
        // extent 30, the next starts at 20 + 30 + 20 = 70.
        setMainOf(child, last ? mainOf(last) + extOf(last) + distance : qint64(startMargin) + distance);
        items.append(child);
    }
    SetArea();
}

void KlLayoutGroup::ChildRemoved(KlObject *child)
{
    if (busy || !child || beingRemoved())
        return;
    Layout(QPointF(child->x(), child->y()), child, false);
    SetArea();
    if (eventItem)
        eventItem->SnapBackAxes(layoutMode == Horizontal ? KlObject::X : KlObject::Y);
}

// Opens a gap for o at the point p, or closes the one it leaves, and returns the main-axis
// position after the children that stay in front. The caller places o itself on insertion. Say
// distance is 20, and children at 20 and 70 are both 30 long. Dropping an object 40 long at 60
// leaves the first, which ends at 50, and moves the second by 40 + 20 to 130. The result is 70, so
// the object ends at 110, one distance before the second child.
int KlLayoutGroup::Layout(QPointF p, KlObject *o, bool insert)
{
    if (!o)
        return IntRange::clamp(qint64(startMargin) + distance);
    if (fixedItemSize != 0)
        return fixedSlotLayout(p, o, insert);

    // Entries of removed objects have no place in the order any more.
    items.removeAll(QPointer<KlObject>());
    const qint64 e = extOf(o);
    const float at = float(layoutMode == Vertical ? p.y() : p.x());
    const qint64 step = insert ? e + distance : -(e + distance);
    KlObject *predecessor = nullptr;
    int k = 0;
    // Loops over a copy, so the loop stays valid even if moving a child changes items.
    const QList<QPointer<KlObject>> snapshot = items;
    for (const QPointer<KlObject> &entry : snapshot) {
        KlObject *c = entry;
        if (!c)
            continue;
        // The far end decides: a child that reaches past the point moves, even when the point lies
        // inside it.
        if (float(mainOf(c) + extOf(c)) > at) {
            setMainOf(c, mainOf(c) + step);
        } else if (c != o) {
            predecessor = c;
            ++k;
        }
    }
    const int result = IntRange::clamp(predecessor ? mainOf(predecessor) + extOf(predecessor) + distance
                                                   : qint64(startMargin) + distance);
    // k counts the children that stay in front, so o enters the list at the place it takes on
    // screen. SetArea and ChildInserted rely on this order to find the last child.
    if (insert)
        items.insert(std::min(k, int(items.size())), o);
    else
        items.removeAll(o);
    return result;
}

// The dropped object takes the slot that the moved children made free: the
// one after the children that stay in front of the point.
int KlLayoutGroup::fixedSlotLayout(QPointF p, KlObject *o, bool insert)
{
    const qint64 step = insert ? qint64(fixedItemSize) + distance : -(qint64(fixedItemSize) + distance);
    int staying = 0;
    const QList<KlObject *> snapshot = children;
    for (KlObject *c : snapshot) {
        if (c == o)
            continue;
        const bool behind = layoutMode == Vertical ? float(qint64(c->y()) + fixedItemSize) >= float(p.y())
                                                   : float(c->x()) >= float(p.x());
        if (behind)
            setMainOf(c, mainOf(c) + step);
        else
            ++staying;
    }
    // The result is a slot boundary, not the drop point: with two children staying, the object
    // gets slot 2.
    return IntRange::clamp(slotStart(staying));
}

// Refits the rectangle's length on the main axis and keeps its cross size. The minimum size sets
// the lower bound. Call it after the children have been placed, as it measures from their current
// positions.
void KlLayoutGroup::SetArea()
{
    if (!groupItem)
        return;
    QRectF r = groupItem->rect;
    qint64 extent;
    if (fixedItemSize != 0) {
        // The slot after the last child already begins one distance beyond it, so no further
        // distance is added. Three children of size 50 at distance 20 give 20 + 3 * 70 = 230 plus
        // the end margin.
        extent = slotStart(children.size()) + endMargin;
    } else if (KlObject *last = lastItem()) {
        extent = mainOf(last) + extOf(last) + distance + endMargin;
    } else {
        // An empty group still keeps one distance between its margins.
        extent = qint64(distance) + startMargin + endMargin;
    }
    const qreal minimum = layoutMode == Vertical ? minimumSize.height() : minimumSize.width();
    const qreal length = float(extent) < minimum ? minimum : IntRange::clamp(extent);
    if (layoutMode == Vertical)
        r.setHeight(length);
    else
        r.setWidth(length);
    groupItem->setRect(r);
}

int KlLayoutGroup::itemDistance()
{
    return distance;
}

void KlLayoutGroup::setItemDistance(int value)
{
    distance = value;
}

int KlLayoutGroup::itemMargin()
{
    return crossMargin;
}

void KlLayoutGroup::setItemMargin(int value)
{
    crossMargin = value;
}

KlLayoutGroup::Margin KlLayoutGroup::margin()
{
    return marginMode;
}

void KlLayoutGroup::setMargin(Margin mode)
{
    marginMode = mode;
}

KlLayoutGroup::ChildLayoutMode KlLayoutGroup::layout()
{
    return layoutMode;
}

void KlLayoutGroup::setLayout(ChildLayoutMode mode)
{
    if (fixedItemSize != 0) {
        // The children keep the order of their slots on the old axis.
        QList<KlObject *> bySlot = children;
        // Has to run before layoutMode changes, because mainOf reads the axis from it. The stable
        // sort keeps children at equal positions in their existing order.
        std::stable_sort(bySlot.begin(), bySlot.end(),
                         [this](KlObject *a, KlObject *b) { return mainOf(a) < mainOf(b); });
        layoutMode = mode;
        for (int slot = 0; slot < bySlot.size(); ++slot) {
            placeAcross(bySlot.at(slot));
            setMainOf(bySlot.at(slot), slotStart(slot));
        }
        return;
    }
    layoutMode = mode;
    // Rebuilds the positions from the start in the order of items, since positions on the old axis
    // say nothing about the new one.
    qint64 pos = qint64(startMargin) + distance;
    const QList<QPointer<KlObject>> snapshot = items;
    for (const QPointer<KlObject> &entry : snapshot) {
        KlObject *c = entry;
        if (!c)
            continue;
        placeAcross(c);
        setMainOf(c, pos);
        pos += extOf(c) + distance;
    }
}

void KlLayoutGroup::setMinimumSize(QSize &size)
{
    minimumSize = QSizeF(size.width(), size.height());
    if (!groupItem)
        return;
    // Gives the rectangle its new cross size, which SetArea leaves alone; SetArea then stretches
    // the main length if the children need more.
    groupItem->setRect(QRectF(0, 0, size.width(), size.height()));
    SetArea();
    // Centred children depend on the cross size just changed and have to be moved; the others keep
    // their cross position here.
    if (!centerChildren)
        return;
    const QList<KlObject *> snapshot = children;
    for (KlObject *c : snapshot) {
        if (layoutMode == Vertical)
            c->setX(IntRange::truncate(size.width() * 0.5 - c->cmiddleX()));
        else
            c->setY(IntRange::truncate(size.height() * 0.5 - c->cmiddleY()));
    }
}

void KlLayoutGroup::setMinimumSize(int w, int h)
{
    QSize size(w, h);
    setMinimumSize(size);
}

void KlLayoutGroup::AddItem(KlObject *o, QPointF pos)
{
    ObjectDropped(o, pos);
}

bool KlLayoutGroup::AcceptsDrop(KlObject *o)
{
    return o && o->dropKey.indexOf(droppableItems) != -1;
}

void KlLayoutGroup::ObjectDropped(KlObject *o, QPointF pos)
{
    // The group itself never joins its own layout.
    if (!o || o == this || o->parent == this || beingRemoved())
        return;
    // Iconize may bring the object in as a child, and the flag makes ChildInserted and
    // ChildRemoved return at once meanwhile.
    busy = true;
    // Work goes on with the returned object, held in a QPointer that turns null if it is deleted.
    QPointer<KlObject> placed = o->Iconize(true, this);
    busy = false;
    // Only what now is a child of the group is placed: Reparent refuses an ancestor.
    if (!placed || placed->markedForDeletion() || placed->parent != this)
        return;
    // The others make room first; the position returned is then given to the new child, and the
    // rectangle is fitted last.
    const int m = Layout(pos, placed, true);
    placeAcross(placed);
    setMainOf(placed, m);
    SetArea();
}

// Puts the object back through the ordinary drop path, at pressPos, and reports the failure as
// handled.
bool KlLayoutGroup::DropFailed(KlObject *o)
{
    AddItem(o, pressPos);
    return true;
}

const QSet<QString> &KindAttributeNames::layoutGroup()
{
    // Mirrors the names compared in BeginLoadFromXML; the two have to change together.
    static const QSet<QString> names{
        QStringLiteral("Rect"),          QStringLiteral("MinimumSize"),    QStringLiteral("Layout"),
        QStringLiteral("FixedItemSize"), QStringLiteral("ItemMargin"),     QStringLiteral("ItemDistance"),
        QStringLiteral("MarginMode"),    QStringLiteral("CenterChildren"), QStringLiteral("CanDragOut"),
        QStringLiteral("StartMargin"),   QStringLiteral("EndMargin")};
    return names;
}

void KlLayoutGroup::BeginLoadFromXML(const QXmlAttributes &attributes)
{
    layoutMode = Vertical;
    QRectF rect(QPointF(0, 0), QPointF(1, 1));
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.localName(i);
        const QString value = attributes.value(i);
        int numbers[4];
        if (name == QLatin1String("Rect")) {
            // A value that integers rejects leaves the default rectangle in place.
            if (integers(value, 4, numbers)) {
                rect = QRectF();
                // The four numbers are two corners, not a position and a size: 10, 20, 110, 70
                // give a rectangle 100 wide and 50 high.
                rect.setCoords(numbers[0], numbers[1], numbers[2], numbers[3]);
            }
        } else if (name == QLatin1String("MinimumSize")) {
            if (integers(value, 2, numbers))
                minimumSize = QSizeF(numbers[0], numbers[1]);
        } else if (name == QLatin1String("Layout")) {
            // Any value other than "Vertical" selects the horizontal layout; MarginMode falls back
            // to FarEdge in the same way.
            layoutMode = value == QLatin1String("Vertical") ? Vertical : Horizontal;
        } else if (name == QLatin1String("FixedItemSize")) {
            fixedItemSize = toInt(value);
        } else if (name == QLatin1String("ItemMargin")) {
            crossMargin = toInt(value);
        } else if (name == QLatin1String("ItemDistance")) {
            distance = toInt(value);
        } else if (name == QLatin1String("MarginMode")) {
            marginMode = value == QLatin1String("LeftOrBottom") ? NearEdge : FarEdge;
        } else if (name == QLatin1String("CenterChildren")) {
            centerChildren = toBool(value);
        } else if (name == QLatin1String("CanDragOut")) {
            canDragOut = toBool(value);
        } else if (name == QLatin1String("StartMargin")) {
            startMargin = toInt(value);
        } else if (name == QLatin1String("EndMargin")) {
            endMargin = toInt(value);
        }
    }
    // Built after the loop, because the item takes the finished rectangle whatever the order of
    // the attributes.
    groupItem = KindItems::containerItem(this, rect, &KlLayoutGroup::onMousePress, &KlLayoutGroup::onMouseMove,
                                         &KlLayoutGroup::onMouseRelease);
}

void KlLayoutGroup::scheduleForRemoval()
{
    KindItems::detach(this, groupItem);
    KlObject::scheduleForRemoval();
}
