#ifndef KLGRAPHICEVENTOBJECTBASE_H
#define KLGRAPHICEVENTOBJECTBASE_H

#include "KelvaneExport.h"
#include "KlObject.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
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
    // Vibration and the click sound, as the engine's settings allow.
    void giveClickFeedback();

private:
    bool hoverToScript(const QString &name, QGraphicsSceneHoverEvent *e);
    bool keyToScript(const QString &name, QKeyEvent *e);
    QScriptValue pressToScript(QGraphicsSceneMouseEvent *e);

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
