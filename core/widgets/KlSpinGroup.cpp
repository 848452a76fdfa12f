#include "KlSpinGroup.h"

#include "AttributeValues.h"
#include "KindAttributeNames.h"
#include "KindItems.h"
#include "KlGraphicEventObjectBase.h"
#include "KlQGroupGraphicsItem.h"
#include "KlSpinGroupItem.h"
#include "RenderEngine.h"

#include <QXmlAttributes>

#include <algorithm>

using namespace AttributeValues;

namespace {

const double kFullTurn = 6.28318531;
const double kPi = 3.14159265358979323846;

} // namespace

KlSpinGroup::KlSpinGroup(RenderEngine *engine)
    : KlObject(engine)
    , layout(2)
    , groupItem(nullptr)
    , radiusX(0)
    , radiusY(0)
    , ringWidth(0)
    , ringHeight(0)
    , centerX(0)
    , centerY(0)
    , scaleStep(0)
    , minScale(0.7f)
    , lowerAngle(0)
    , upperAngle(0)
    , layoutHeld(false)
    , spreadDue(false)
    , staleRecords(false)
    , velocity(0)
    , flingStartTicks(0)
    , velocityStep(0.01f)
    , timerId(0)
    , flingForward(false)
    , pressAngle(0)
    , snapping(false)
    , turningForward(false)
    , snapAfterFling(true)
    , busy(false)
    , samePressed(false)
    , pressedItem(nullptr)
    , draggedOutIndex(0)
{
}

KlSpinGroup::~KlSpinGroup()
{
    stopTimer();
    qDeleteAll(items);
    items.clear();
    records.clear();
    pressedItem = nullptr;
    delete groupItem;
    groupItem = nullptr;
}

QGraphicsItem *KlSpinGroup::GetItem()
{
    return groupItem;
}

const QSet<QString> &KindAttributeNames::spinGroup()
{
    static const QSet<QString> names{QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("Size"),
                                     QStringLiteral("Layout")};
    return names;
}

void KlSpinGroup::BeginLoadFromXML(const QXmlAttributes &attributes)
{
    layout = 2;
    QRectF rect(0, 0, 1, 1);
    bool sizeGiven = false;
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.localName(i);
        const QString value = attributes.value(i);
        if (name == QLatin1String("Width")) {
            ringWidth = toInt(value);
            radiusX = ringWidth >> 1;
            centerX = radiusX;
        } else if (name == QLatin1String("Height")) {
            ringHeight = toInt(value);
            radiusY = ringHeight >> 1;
            centerY = radiusY;
        } else if (name == QLatin1String("Size")) {
            const QStringList parts = value.split(QLatin1Char(';'));
            if (parts.size() >= 2) {
                rect = QRectF(0, 0, toInt(parts.at(0)), toInt(parts.at(1)));
                sizeGiven = true;
            }
        } else if (name == QLatin1String("Layout")) {
            layout = value == QLatin1String("Vertical") ? 1 : 2;
        }
    }
    // Worked out after the loop because it needs the layout and both sizes, whatever order the
    // attributes come in. In the horizontal layout with a height of 100 and minScale 0.7 the step
    // is 0.003: a child at the front gets 0.7 + 100 * 0.003 = 1.0, one at the back 0.7.
    const int depthDivisor = layout == 1 ? ringWidth : ringHeight;
    scaleStep = depthDivisor != 0 ? float((1.0 - minScale) / depthDivisor) : 0.0f;
    // The range is one full turn that starts at the front of the ring: its rightmost point (angle
    // 0) when vertical, its lowest point (pi/2) otherwise.
    lowerAngle = layout == 1 ? 0.0f : float(kPi / 2);
    upperAngle = layout == 1 ? float(2 * kPi) : float(5 * kPi / 2);
    // Size moves the centre but not the radii: Width 200, Height 60 and Size "300;100" give a ring
    // of 200 by 60 around (150, 50).
    if (sizeGiven) {
        centerX = int(rect.width() / 2);
        centerY = int(rect.height() / 2);
    } else {
        rect = QRectF(0, 0, ringWidth, ringHeight);
    }

    groupItem = KindItems::containerItem(this, rect, &KlSpinGroup::onMousePress, &KlSpinGroup::MouseMove,
                                         &KlSpinGroup::onMouseRelease);
}

void KlSpinGroup::scheduleForRemoval()
{
    stopTimer();
    KindItems::detach(this, groupItem);
    KlObject::scheduleForRemoval();
}

// A child removed behind the group's back (while it was busy) leaves a
// record without object: it takes no place on the ring.
void KlSpinGroup::dropGoneRecords()
{
    staleRecords = false;
    for (int i = items.size() - 1; i >= 0; --i) {
        KlSpinGroupItem *record = items.at(i);
        if (!record->object || record->object->markedForDeletion())
            removeRecord(record);
    }
}

void KlSpinGroup::settle()
{
    spreadBehindFront();
    dropGoneRecords();
}

// A key whose object was deleted may have been taken by a new object at the
// same address: the record must still hold the object asked for.
KlSpinGroupItem *KlSpinGroup::recordOf(KlObject *o) const
{
    KlSpinGroupItem *record = records.value(o);
    return record && record->object == o ? record : nullptr;
}

KlSpinGroupItem *KlSpinGroup::newRecord(KlObject *o)
{
    auto *record = new KlSpinGroupItem;
    record->object = o;
    record->group = this;
    records.insert(o, record);
    return record;
}

void KlSpinGroup::removeRecord(KlSpinGroupItem *record)
{
    items.removeOne(record);
    // The key of a deleted object is found by its record.
    auto entry = record->object ? records.find(record->object) : std::find(records.begin(), records.end(), record);
    if (entry != records.end() && entry.value() == record)
        records.erase(entry);
    if (pressedItem == record)
        pressedItem = nullptr;
    delete record;
}

void KlSpinGroup::Layout()
{
    spreadDue = false;
    dropGoneRecords();
    if (items.isEmpty())
        return;
    float a = lowerAngle;
    const float step = float(kFullTurn / items.size());
    for (KlSpinGroupItem *record : qAsConst(items)) {
        record->angle = a;
        a += step;
        record->updatePosition();
    }
}

void KlSpinGroup::holdLayout()
{
    layoutHeld = true;
}

void KlSpinGroup::releaseLayout()
{
    layoutHeld = false;
    spreadBehindFront();
}

void KlSpinGroup::spreadBehindFront()
{
    if (!spreadDue)
        return;
    spreadDue = false;
    if (items.isEmpty())
        return;
    const float step = float(kFullTurn / items.size());
    float a = items.first()->angle + step;
    for (int i = 1; i < items.size(); ++i) {
        KlSpinGroupItem *record = items.at(i);
        record->angle = a;
        a += step;
        record->updatePosition();
    }
}

void KlSpinGroup::addItem(KlObject *o)
{
    if (!o || o == this || !engine || recordOf(o))
        return;
    // Without busy, ChildInserted would make a record during Reparent and putAtFront below would
    // make a second one for the same child.
    busy = true;
    engine->Reparent(o, this);
    busy = false;
    // Reparent refuses an ancestor of the group.
    if (o->parent != this || o->markedForDeletion())
        return;
    putAtFront(o);
}

// The new record takes the front angle and pushes the others on. A held
// layout leaves them where they are, so that filling a ring is not
// quadratic; a record left by a child removed behind the group's back is
// dropped first, as every insert does, which needs the ring in place.
void KlSpinGroup::putAtFront(KlObject *o)
{
    if (!layoutHeld || staleRecords)
        settle();
    KlSpinGroupItem *record = newRecord(o);
    record->angle = items.isEmpty() ? lowerAngle : items.first()->angle;
    items.prepend(record);
    spreadDue = true;
    if (!layoutHeld)
        spreadBehindFront();
    record->updatePosition();
}

void KlSpinGroup::addItem(QScriptValue o)
{
    if (KlObject *object = KlObject::fromScriptValue(o))
        addItem(object);
}

KlObject *KlSpinGroup::SelectedItem()
{
    return pressedItem ? pressedItem->object.data() : nullptr;
}

bool KlSpinGroup::AcceptsDrop(KlObject *o)
{
    return o && o->dropKey.indexOf(droppableItems) != -1;
}

void KlSpinGroup::ObjectDropped(KlObject *o, QPointF)
{
    if (!o || o == this || markedForDeletion())
        return;
    busy = true;
    QPointer<KlObject> placed = o->Iconize(true, this);
    busy = false;
    if (placed && !placed->markedForDeletion() && placed->parent == this)
        addItem(placed);
}

void KlSpinGroup::ChildInserted(KlObject *child)
{
    if (busy || !child || recordOf(child))
        return;
    // Reparent calls this before it links the child to the group: only a
    // switch to the icon form goes through Iconize, which moves objects itself.
    if (!child->isIconized && !child->iconizeObjectFile.isEmpty())
        ObjectDropped(child, QPointF());
    else
        putAtFront(child);
}

void KlSpinGroup::ChildRemoved(KlObject *child)
{
    if (busy) {
        staleRecords = true;
        return;
    }
    if (KlSpinGroupItem *record = recordOf(child))
        removeRecord(record);
    // Remove takes the children out before the group itself.
    if (!engine || engine->RemovalBegun(this))
        return;
    Layout();
    if (eventItem)
        eventItem->SnapBack();
}

bool KlSpinGroup::DropFailed(KlObject *o)
{
    if (!o || o == this || !engine || markedForDeletion())
        return true;
    busy = true;
    engine->Reparent(o, this);
    busy = false;
    if (o->parent != this || o->markedForDeletion() || recordOf(o))
        return true;
    dropGoneRecords();
    KlSpinGroupItem *record = newRecord(o);
    // Children removed during the drag may have shortened the ring.
    items.insert(std::min(std::max(draggedOutIndex, 0), int(items.size())), record);
    Layout();
    return true;
}
