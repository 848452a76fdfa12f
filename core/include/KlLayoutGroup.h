#ifndef KELVANE_KLLAYOUTGROUP_H
#define KELVANE_KLLAYOUTGROUP_H

#include "KlObject.h"

#include <QGraphicsSceneMouseEvent>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QSizeF>

class KlQGroupGraphicsItem;

// "LayoutGroup": lines its children up along one axis, each `itemDistance`
// after the previous one, and stretches its rectangle along that axis to fit
// them. Its item takes all mouse events of the children: it drags a child out
// sideways, passes taps on as "onMouseUp" and inserts dropped objects where
// they were dropped. With a fixed item size every child takes a slot of that
// length and `items` stays empty.
class KELVANE_EXPORT KlLayoutGroup : public KlObject
{
    Q_OBJECT

public:
    enum ChildLayoutMode { Vertical = 1, Horizontal = 2 };
    enum Margin { NearEdge = 1, FarEdge = 2 };

    explicit KlLayoutGroup(RenderEngine *engine);
    ~KlLayoutGroup() override;

    QGraphicsItem *GetItem() override;
    void ChildRemoved(KlObject *child) override;
    void ChildInserted(KlObject *child) override;

    int itemDistance();
    void setItemDistance(int distance);
    int itemMargin();
    void setItemMargin(int margin);
    Margin margin();
    void setMargin(Margin mode);
    ChildLayoutMode layout();
    // Re-places the children on the new axis; the rectangle is not refitted.
    void setLayout(ChildLayoutMode mode);
    // The rectangle becomes (0, 0, width, height), then is refitted.
    void setMinimumSize(QSize &size);
    // Inserts `o` at `pos` (group item coordinates), as a drop does.
    void AddItem(KlObject *o, QPointF pos);

public slots:
    void setMinimumSize(int w, int h);
    // The child whose middle lies nearest to the point (fixed-size mode only)
    // and a stopped transformation that brings that middle onto the point.
    KlObject *centerClosestOn(qreal x, qreal y);

protected slots:
    void onMouseMove(QGraphicsSceneMouseEvent *e);
    void onMousePress(QGraphicsSceneMouseEvent *e);
    void onMouseRelease(QGraphicsSceneMouseEvent *e);

protected:
    void BeginLoadFromXML(const QXmlAttributes &attributes) override;
    void scheduleForRemoval() override;
    bool AcceptsDrop(KlObject *o) override;
    void ObjectDropped(KlObject *o, QPointF pos) override;
    bool DropFailed(KlObject *o) override;

private:
    // Opens (insert) or closes room on the main axis at p; returns the main
    // position for an inserted object.
    int Layout(QPointF p, KlObject *o, bool insert);
    int fixedSlotLayout(QPointF p, KlObject *o, bool insert);
    // Refits the rectangle's extent on the main axis.
    void SetArea();
    void placeAcross(KlObject *c);
    qint64 slotStart(int slot) const;
    KlObject *lastItem() const;
    bool beingRemoved();

    // Wide, so that sums with the gaps and margins of a file cannot
    // overflow; a position set is cut to the int range.
    qint64 mainOf(KlObject *c) const;
    void setMainOf(KlObject *c, qint64 value) const;
    qint64 extOf(KlObject *c) const;
    qint64 leadOf(KlObject *c) const;
    qint64 midOf(KlObject *c) const;
    qreal crossExtent() const;

    KlQGroupGraphicsItem *groupItem;
    int distance;
    int crossMargin;
    int startMargin;
    int endMargin;
    ChildLayoutMode layoutMode;
    Margin marginMode;
    QPointF pressPos;
    QPointF pressGroupPos;
    bool busy;
    bool centerChildren;
    bool canDragOut;
    QSizeF minimumSize;
    QList<QPointer<KlObject>> items;
    int fixedItemSize;
};

#endif
