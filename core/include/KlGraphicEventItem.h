#ifndef KELVANE_KLGRAPHICEVENTITEM_H
#define KELVANE_KLGRAPHICEVENTITEM_H

#include "KlGraphicEventObjectBase.h"

#include <QGraphicsItem>

#include <utility>

// The shared input overrides of every item class: each event goes to the
// handler of KlGraphicEventObjectBase, and to Qt's own handler when it stays
// unhandled. An item class derives from KlGraphicEventItem<QGraphicsXxxItem>
// and passes its owner first, then the arguments of the Qt item.
template <typename GraphicsItem>
class KlGraphicEventItem : public KlGraphicEventObjectBase, public GraphicsItem
{
public:
    template <typename... Arguments>
    explicit KlGraphicEventItem(KlObject *owner, Arguments &&...arguments)
        : GraphicsItem(std::forward<Arguments>(arguments)...)
    {
        this->owner = owner;
        this->item = this;
    }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *e) override
    {
        if (!HoverEnter(e))
            GraphicsItem::hoverEnterEvent(e);
    }
    void hoverMoveEvent(QGraphicsSceneHoverEvent *e) override
    {
        if (!HoverMove(e))
            GraphicsItem::hoverMoveEvent(e);
    }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *e) override
    {
        if (!HoverLeave(e))
            GraphicsItem::hoverLeaveEvent(e);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!KeyPress(e))
            GraphicsItem::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent *e) override
    {
        if (!KeyRelease(e))
            GraphicsItem::keyReleaseEvent(e);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (!MousePress(e))
            GraphicsItem::mousePressEvent(e);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (!MouseMove(e))
            GraphicsItem::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (!MouseRelease(e))
            GraphicsItem::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (!MouseDoubleClick(e))
            GraphicsItem::mouseDoubleClickEvent(e);
    }
};

#endif
