/*
 * Provides a container whose graphics item is a plain rectangle under which children can be
 * placed. Loading reads the attributes first and then creates the item once. Removal detaches the
 * item from scene and parent, but the destructor is what frees it.
 */
#include "KlGroup.h"

#include "AttributeValues.h"
#include "KindAttributeNames.h"
#include "KindItems.h"
#include "KlQGroupGraphicsItem.h"

#include <QXmlAttributes>

KlGroup::KlGroup(RenderEngine *engine)
    : KlObject(engine)
    , groupItem(nullptr)
{
}

KlGroup::~KlGroup()
{
    delete groupItem;
    groupItem = nullptr;
}

QGraphicsItem *KlGroup::GetItem()
{
    return groupItem;
}

const QSet<QString> &KindAttributeNames::group()
{
    static const QSet<QString> names{QStringLiteral("Size"), QStringLiteral("Clip")};
    return names;
}

void KlGroup::BeginLoadFromXML(const QXmlAttributes &attributes)
{
    QRectF rect(0, 0, 1, 1);
    bool clipChildren = false;
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.localName(i);
        if (name == QLatin1String("Size")) {
            int size[2];
            // If the value cannot be read as two integers, the 1 by 1 default stays.
            if (AttributeValues::integers(attributes.value(i), 2, size))
                rect = QRectF(QPointF(0, 0), QPointF(size[0], size[1]));
        } else if (name == QLatin1String("Clip")) {
            clipsContent = true;
            clipChildren = AttributeValues::toBool(attributes.value(i));
        }
    }
    groupItem = new KlQGroupGraphicsItem(this, rect, KindItems::parentItemFor(this));
    KindItems::place(this, groupItem);
    item = groupItem;
    if (clipChildren)
        groupItem->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
}

void KlGroup::setSize(QSize &size)
{
    if (!groupItem)
        return;
    // The rectangle restarts at the origin, and sizes cached from the old one are dropped
    // afterwards. Before loading there is no item, and the new size is not kept.
    groupItem->setRect(QRectF(0, 0, size.width(), size.height()));
    InvalidateSizeCache();
}

void KlGroup::scheduleForRemoval()
{
    KindItems::detach(this, groupItem);
    KlObject::scheduleForRemoval();
}
