#include "KlGraphicEventObjectBase.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

KlGraphicEventObjectBase::KlGraphicEventObjectBase()
    : QObject(nullptr)
    , item(nullptr)
    , dragState(0)
    , dragStartTicks(0)
    , hasOnDrag(false)
    , hasOnMouseMove(false)
    , pressFeedbackGiven(false)
{
}

KlGraphicEventObjectBase::~KlGraphicEventObjectBase()
{
    item = nullptr;
}

// Input dispatch: until the handlers are built, every event stays unhandled.

bool KlGraphicEventObjectBase::HoverEnter(QGraphicsSceneHoverEvent *)
{
    return false;
}

bool KlGraphicEventObjectBase::HoverLeave(QGraphicsSceneHoverEvent *)
{
    return false;
}

bool KlGraphicEventObjectBase::HoverMove(QGraphicsSceneHoverEvent *)
{
    return false;
}

bool KlGraphicEventObjectBase::KeyPress(QKeyEvent *)
{
    return false;
}

bool KlGraphicEventObjectBase::KeyRelease(QKeyEvent *)
{
    return false;
}

bool KlGraphicEventObjectBase::MouseDoubleClick(QGraphicsSceneMouseEvent *)
{
    return false;
}

bool KlGraphicEventObjectBase::MouseMove(QGraphicsSceneMouseEvent *)
{
    return false;
}

bool KlGraphicEventObjectBase::MousePress(QGraphicsSceneMouseEvent *)
{
    return false;
}

bool KlGraphicEventObjectBase::MouseRelease(QGraphicsSceneMouseEvent *)
{
    return false;
}
