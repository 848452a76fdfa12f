#ifndef KELVANE_KLGRAPHICEVENTOBJECTBASE_H
#define KELVANE_KLGRAPHICEVENTOBJECTBASE_H

#include "KelvaneExport.h"
#include "KlObject.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QPolygonF>
#include <QScriptValue>

class QGraphicsItem;
class QGraphicsSceneHoverEvent;
class QGraphicsSceneMouseEvent;
class QKeyEvent;

// The QObject half of every graphics item of the widget kinds: it turns the
// item's pen, key and hover events into signals and script callbacks.
class KELVANE_EXPORT KlGraphicEventObjectBase : public QObject
{
    Q_OBJECT

public:
    enum { DragArmed = 32 };

    KlGraphicEventObjectBase();
    ~KlGraphicEventObjectBase() override;

    bool HoverEnter(QGraphicsSceneHoverEvent *e);
    bool HoverLeave(QGraphicsSceneHoverEvent *e);
    bool HoverMove(QGraphicsSceneHoverEvent *e);
    bool KeyPress(QKeyEvent *e);
    bool KeyRelease(QKeyEvent *e);
    bool MouseDoubleClick(QGraphicsSceneMouseEvent *e);
    bool MouseMove(QGraphicsSceneMouseEvent *e);
    bool MousePress(QGraphicsSceneMouseEvent *e);
    bool MouseRelease(QGraphicsSceneMouseEvent *e);

    // Starts a drag of the owner on behalf of `source` from the scene point;
    // false when "onDragStart" vetoed it or removed the owner. `flags` are
    // TargetDragType bits, with DragArmed when a press armed this item.
    bool BeginDrag(KlObject *source, QPointF scenePos, bool moveToPointer, bool centerOnPointer, bool left,
                   bool right, int flags);
    // Ends a running drag without a release: "onDragEnd" and the put-back
    // into the container the owner was lifted from, no signal.
    void EndDrag();
    // Elastic return into the drag bounds along the axes of the running drag;
    // true when an animation started (it also gives back the mouse grab).
    bool SnapBack();
    bool SnapBackAxes(int axes);
    // Keep a pointer (BoundPoint) or an object position (BoundObjectPos)
    // within the owner's drag bounds, in place, on the given axes.
    void BoundPoint(QPointF &p, bool keepIn, int axes);
    void BoundObjectPos(QPointF &p, bool keepIn, int axes);

    QPointer<KlObject> owner;
    QGraphicsItem *item;
    int dragState;
    unsigned int dragStartTicks;
    QPointF startItemPos;
    QPointF pressScenePos;
    QPointer<KlObject> dragSource;
    QPointer<KlObject> parentBeforeDrag;
    bool hasOnDrag;
    bool hasOnMouseMove;
    bool pressFeedbackGiven;

protected:
    // The owner's drag target; null when it is gone, being removed or has no event item.
    KlObject *liveDragTarget() const;
    bool ownerHasFunction(const QString &name) const;
    QScriptValue callOwner(const QString &name, const QScriptValue &event);
    // A fresh event object with the ten pen properties of `e`.
    QScriptValue mouseEventObject(QGraphicsSceneMouseEvent *e);
    // Vibration and the click sound of `soundOwner` (the owner when null),
    // as the engine's settings allow.
    void giveClickFeedback(KlObject *soundOwner = nullptr);
    // Offers the dragged owner to the drop targets under the release point;
    // true when a target took it or the refusal was reported.
    bool DropAtRelease(QGraphicsSceneMouseEvent *e);

private:
    bool hoverToScript(const QString &name, QGraphicsSceneHoverEvent *e);
    bool keyToScript(const QString &name, QKeyEvent *e);
    QScriptValue pressToScript(QGraphicsSceneMouseEvent *e);
    bool pressToHandlers(QGraphicsSceneMouseEvent *e);
    bool dragMove(QGraphicsSceneMouseEvent *e);
    bool endOfDrag(QGraphicsSceneMouseEvent *e);
    void fling();
    bool tap(QGraphicsSceneMouseEvent *e);
    void deliverDrop(KlObject *target, QGraphicsItem *targetItem, QGraphicsSceneMouseEvent *e);
    void putBackIntoContainer();
    // The owner's full area in scene coordinates, its size cache brought up to date.
    QPolygonF sceneArea();
    // Repaints the engine's view over a scene area at once.
    void repaintViewOver(const QPolygonF &area);

signals:
    void onHoverEnterEvent(QGraphicsSceneHoverEvent *e);
    void onHoverLeaveEvent(QGraphicsSceneHoverEvent *e);
    void onHoverMoveEvent(QGraphicsSceneHoverEvent *e);
    void onKeyPressEvent(QKeyEvent *e);
    void onKeyReleaseEvent(QKeyEvent *e);
    void onMouseDoubleClickEvent(QGraphicsSceneMouseEvent *e);
    void onMouseMoveEvent(QGraphicsSceneMouseEvent *e);
    void onMousePressEvent(QGraphicsSceneMouseEvent *e);
    void onMouseReleaseEvent(QGraphicsSceneMouseEvent *e);
};

#endif
