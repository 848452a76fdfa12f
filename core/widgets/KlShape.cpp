#include "KlShape.h"

#include "AttributeValues.h"
#include "IntRange.h"
#include "KindAttributeNames.h"
#include "KindItems.h"
#include "KlGraphicEventObjectBase.h"
#include "KlGraphicsEllipseItem.h"
#include "KlGraphicsLineItem.h"
#include "KlGraphicsPolygonItem.h"
#include "KlGraphicsRectItem.h"
#include "KlGraphicsRoundedRectItem.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPen>
#include <QPolygon>
#include <QXmlAttributes>

#include <limits>

// With these defaults a shape is an unfilled rectangle with a black line of width 1. A gradient
// without a vector of its own runs from (0, 0) to (10, 0).
KlShape::KlShape(RenderEngine *engine)
    : KlObject(engine)
    , shapeItem(nullptr)
    , type(QStringLiteral("Rectangle"))
    , cacheMode(QGraphicsItem::NoCache)
    , fillColor(Qt::black)
    , lineColor(Qt::black)
    , endColor(Qt::white)
    , gradient(false)
    , filled(false)
    , lineWidth(1)
    , cornerRadius(25)
    , gradientVector{0, 0, 10, 0}
{
}

KlShape::~KlShape()
{
    delete shapeItem;
    shapeItem = nullptr;
}

QGraphicsItem *KlShape::GetItem()
{
    return shapeItem;
}

const QSet<QString> &KindAttributeNames::shape()
{
    static const QSet<QString> names{
        QStringLiteral("Type"),         QStringLiteral("CacheMode"),     QStringLiteral("LineWidth"),
        QStringLiteral("CornerRadius"), QStringLiteral("FillPattern"),   QStringLiteral("Values"),
        QStringLiteral("FillColor"),    QStringLiteral("StartColor"),    QStringLiteral("EndColor"),
        QStringLiteral("LineColor"),    QStringLiteral("GradientVector")};
    return names;
}

void KlShape::BeginLoadFromXML(const QXmlAttributes &attributes)
{
    using namespace AttributeValues;
    QList<int> numbers;
    // Attributes may come in any order, and where two set the same field the last one wins:
    // FillColor and StartColor share fillColor. A GradientVector chooses the gradient but does not
    // set filled, so it shows only together with a fill attribute.
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.localName(i);
        const QString value = attributes.value(i);
        if (name == QLatin1String("Type")) {
            type = value;
        } else if (name == QLatin1String("CacheMode")) {
            if (value == QLatin1String("ItemCoordinateCache"))
                cacheMode = QGraphicsItem::ItemCoordinateCache;
            else if (value == QLatin1String("DeviceCoordinateCache"))
                cacheMode = QGraphicsItem::DeviceCoordinateCache;
        } else if (name == QLatin1String("LineWidth")) {
            lineWidth = toInt(value);
        } else if (name == QLatin1String("CornerRadius")) {
            cornerRadius = toInt(value);
        } else if (name == QLatin1String("FillPattern")) {
            gradient = value == QLatin1String("LinearGradient");
            filled = true;
        } else if (name == QLatin1String("Values")) {
            numbers.clear();
            for (const QString &part : tuple(value))
                numbers.append(toInt(part));
        } else if (name == QLatin1String("FillColor") || name == QLatin1String("StartColor")) {
            fillColor = toColor(value);
            filled = true;
        } else if (name == QLatin1String("EndColor")) {
            endColor = toColor(value);
            filled = true;
        } else if (name == QLatin1String("LineColor")) {
            lineColor = toColor(value);
        } else if (name == QLatin1String("GradientVector")) {
            if (integers(value, 4, gradientVector))
                gradient = true;
        }
    }
    // The item is built only now, when the type, colours and widths it depends on are all known.
    setValues(numbers);
}

namespace {

// QRect keeps its far edge, start + extent - 1, and gives its extent back as
// far edge - start + 1: the extent is cut so that both stay in the int range.
int farEdge(int start, int extent)
{
    return IntRange::clamp(qint64(start) + qMax(extent, std::numeric_limits<int>::min() + 1) - 1);
}

} // namespace

int KlShape::number(int index) const
{
    // A missing number counts as 0, so a rectangle given only 10 and 20 sits there with no size.
    return values.value(index, 0);
}

QGraphicsItem *KlShape::buildItem(const QBrush &brush, const QPen &pen, QGraphicsItem *parentItem)
{
    if (type == QLatin1String("Line")) {
        auto *line = new KlGraphicsLineItem(this, QLineF(number(0), number(1), number(2), number(3)), parentItem);
        line->setPen(pen);
        return line;
    }
    QAbstractGraphicsShapeItem *shape = nullptr;
    const QRectF rect(number(0), number(1), number(2), number(3));
    if (type == QLatin1String("Rectangle")) {
        shape = new KlGraphicsRectItem(this, rect, parentItem);
    } else if (type == QLatin1String("Ellipse")) {
        shape = new KlGraphicsEllipseItem(this, rect, parentItem);
    } else if (type == QLatin1String("Polygon")) {
        QPolygon polygon;
        for (int i = 0; i + 1 < values.size(); i += 2)
            polygon.append(QPoint(values.at(i), values.at(i + 1)));
        shape = new KlGraphicsPolygonItem(this, QPolygonF(polygon), parentItem);
    } else if (type == QLatin1String("RoundedRectangle")) {
        const QRect rect(QPoint(number(0), number(1)),
                         QPoint(farEdge(number(0), number(2)), farEdge(number(1), number(3))));
        return new KlGraphicsRoundedRectItem(this, rect, cornerRadius, brush, pen, parentItem);
    } else {
        return nullptr;
    }
    shape->setBrush(brush);
    shape->setPen(pen);
    return shape;
}

void KlShape::setValues(QList<int> &values)
{
    QBrush brush;
    QPen pen;
    qreal opacity = 1.0;

    // The old item stays alive until its child items, those of the child
    // objects, have moved under the new one.
    QGraphicsItem *oldItem = shapeItem;
    if (oldItem) {
        // Opacity belongs to the item, not to a field, so it is read before the old item goes.
        opacity = oldItem->opacity();
        KindItems::detach(this, oldItem);
        shapeItem = nullptr;
        item = nullptr;
        eventItem = nullptr;
    }

    // buildItem reads the member, so it has to be set before the call below.
    this->values = values;

    if (filled) {
        if (gradient) {
            QLinearGradient linear(gradientVector[0], gradientVector[1], gradientVector[2], gradientVector[3]);
            linear.setColorAt(0, fillColor);
            linear.setColorAt(1.0, endColor);
            brush = QBrush(linear);
        } else {
            brush = QBrush(fillColor, Qt::SolidPattern);
        }
    }
    pen.setColor(lineColor);
    // A width of 0 does not hide the line: Qt then draws it one pixel wide at any scale.
    pen.setWidth(lineWidth);

    // A shape on its way out stays out of the scene.
    QGraphicsItem *parentItem = deletionMarked ? nullptr : KindItems::parentItemFor(this);
    QGraphicsItem *newItem = buildItem(brush, pen, parentItem);
    if (newItem) {
        if (!deletionMarked)
            KindItems::place(this, newItem);
        if (cacheMode != QGraphicsItem::NoCache)
            newItem->setCacheMode(QGraphicsItem::CacheMode(cacheMode));
        newItem->setOpacity(opacity);
        shapeItem = newItem;
        item = newItem;
        // Only a rebuild sets eventItem here. The drop mark is stored on the item as well, so the
        // new one has to be given it again.
        if (oldItem) {
            eventItem = dynamic_cast<KlGraphicEventObjectBase *>(newItem);
            if (acceptsDrop) {
                if (QGraphicsItem *target = DropTragetItem())
                    target->setData(0, 1);
            }
        }
    }
    if (oldItem) {
        // Qt deletes an item's children along with it, so they have to move before the delete. The
        // loop runs over a copy of the list, because each move shortens the original.
        const QList<QGraphicsItem *> childItems = oldItem->childItems();
        for (QGraphicsItem *child : childItems)
            child->setParentItem(newItem);
        delete oldItem;
    }
    InvalidateSizeCache();
}

// A line has no brush and is left as it is. The reference casts would throw on a wrong item, but
// buildItem chose the item by the same type that is tested here.
void KlShape::setBrush(QBrush &brush)
{
    if (!shapeItem)
        return;
    if (type == QLatin1String("RoundedRectangle"))
        dynamic_cast<KlGraphicsRoundedRectItem &>(*shapeItem).setBrush(brush);
    else if (type != QLatin1String("Line"))
        dynamic_cast<QAbstractGraphicsShapeItem &>(*shapeItem).setBrush(brush);
    shapeItem->update();
}

void KlShape::setPen(QPen &pen)
{
    if (!shapeItem)
        return;
    if (type == QLatin1String("Line"))
        dynamic_cast<QGraphicsLineItem &>(*shapeItem).setPen(pen);
    else if (type == QLatin1String("RoundedRectangle"))
        dynamic_cast<KlGraphicsRoundedRectItem &>(*shapeItem).setPen(pen);
    else
        dynamic_cast<QAbstractGraphicsShapeItem &>(*shapeItem).setPen(pen);
    shapeItem->update();
    InvalidateSizeCache();
}

void KlShape::scheduleForRemoval()
{
    // The item is detached before the base class goes on with the removal.
    KindItems::detach(this, shapeItem);
    KlObject::scheduleForRemoval();
}
