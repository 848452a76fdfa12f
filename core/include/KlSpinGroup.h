#ifndef KELVANE_KLSPINGROUP_H
#define KELVANE_KLSPINGROUP_H

#include "KlObject.h"

#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QScriptValue>

class KlQGroupGraphicsItem;
class KlSpinGroupItem;
class QTimerEvent;

// "SpinGroup": a carousel. The children stand on an ellipse seen in
// perspective, scaled from 0.7 at the back to 1.0 at the front. The finger
// turns the ring, a quick release flings it on, and it then snaps so that one
// child stands exactly at the front. A tap selects a child, a second tap on
// it clicks it ("onClick"); a child pulled sideways off the front is dragged
// out. Children, added or dropped, join the ring in their icon form.
class KELVANE_EXPORT KlSpinGroup : public KlObject
{
    Q_OBJECT

    friend class KlSpinGroupItem;
    friend class KlObjectParser;

public:
    explicit KlSpinGroup(RenderEngine *engine);
    ~KlSpinGroup() override;

    QGraphicsItem *GetItem() override;
    void ChildRemoved(KlObject *child) override;
    void ChildInserted(KlObject *child) override;

    // Puts `o` into the group and at the front of the ring; an object that
    // already stands on the ring stays where it is.
    void addItem(KlObject *o);
    // The child of the last press; null when it hit none.
    KlObject *SelectedItem();

signals:
    void itemSelected(KlObject *o);
    void clicked(KlObject *o);

public slots:
    void onMousePress(QGraphicsSceneMouseEvent *e);
    void onMouseRelease(QGraphicsSceneMouseEvent *e);
    void MouseMove(QGraphicsSceneMouseEvent *e);
    void addItem(QScriptValue o);

protected:
    void BeginLoadFromXML(const QXmlAttributes &attributes) override;
    void scheduleForRemoval() override;
    bool AcceptsDrop(KlObject *o) override;
    void ObjectDropped(KlObject *o, QPointF pos) override;
    bool DropFailed(KlObject *o) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Spreads the ring evenly, the first record at the front.
    void Layout();
    // While the group's element is read, a new child only takes the front;
    // the ring behind it is spread once, when the element closes, to the
    // places that inserting the children one by one gives.
    void holdLayout();
    void releaseLayout();
    // Spreads the records behind the first one, as the last insert would have.
    void spreadBehindFront();
    void putAtFront(KlObject *o);
    void dropGoneRecords();
    // The ring as the inserts one by one leave it, without the records of
    // removed children.
    void settle();
    KlSpinGroupItem *recordOf(KlObject *o) const;
    KlSpinGroupItem *newRecord(KlObject *o);
    void removeRecord(KlSpinGroupItem *record);
    // Turns every record by delta toward larger (forward) or smaller angles,
    // wraps them into the ring's range and restores the ring order.
    void turn(float delta, bool forward, bool wrapAtUpper);
    void restartTimer();
    void stopTimer();
    // The coordinate along which the ring turns: y vertical, x horizontal.
    qreal along(const QPointF &p) const;
    bool dragOut(QGraphicsSceneMouseEvent *e);

    int layout;
    KlQGroupGraphicsItem *groupItem;
    int radiusX;
    int radiusY;
    int ringWidth;
    int ringHeight;
    int centerX;
    int centerY;
    float scaleStep;
    float minScale;
    float lowerAngle;
    float upperAngle;
    QList<KlSpinGroupItem *> items;
    // The record of each object on the ring; a key may outlive its object.
    QHash<KlObject *, KlSpinGroupItem *> records;
    bool layoutHeld;
    bool spreadDue;
    bool staleRecords;
    float velocity;
    unsigned int flingStartTicks;
    float velocityStep;
    int timerId;
    bool flingForward;
    QPointF flingStartPos;
    float pressAngle;
    bool snapping;
    bool turningForward;
    bool snapAfterFling;
    bool busy;
    bool samePressed;
    KlSpinGroupItem *pressedItem;
    int draggedOutIndex;
};

#endif
