#include "KlGraphicEventObjectBase.h"

#include "EventObjectHelpers.h"
#include "RenderEngine.h"
#include "Sound.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

using namespace EventObjectHelpers;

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
    // Only the pointer is dropped; the graphics item is not deleted here.
    item = nullptr;
}

KlObject *KlGraphicEventObjectBase::liveDragTarget() const
{
    KlObject *target = owner ? owner->dragTarget.data() : nullptr;
    if (!target || target->markedForDeletion() || !target->eventItem)
        return nullptr;
    // A target that cannot take the pen could never follow it.
    QGraphicsItem *targetItem = target->eventItem->item;
    if (!targetItem || !targetItem->scene() || !targetItem->isVisible())
        return nullptr;
    return target;
}

bool KlGraphicEventObjectBase::ownerHasFunction(const QString &name) const
{
    // The property lookup follows the prototype chain, so an inherited function counts too.
    return owner && owner->engine && owner->scriptHandle().property(name).isFunction();
}

QScriptValue KlGraphicEventObjectBase::callOwner(const QString &name, const QScriptValue &event)
{
    // The invalid value returned here reads as "not handled" in isHandled and fails the isValid
    // test in MousePress.
    if (!owner || !owner->engine)
        return QScriptValue();
    return owner->engine->CallFunction(owner.data(), name, {event});
}

QScriptValue KlGraphicEventObjectBase::mouseEventObject(QGraphicsSceneMouseEvent *e)
{
    // Needs a live owner and engine: MouseDoubleClick and MousePress both check ownerHasFunction
    // before they get here.
    QScriptValue event = owner->engine->scriptEngine.newObject();
    setPoint(event, "xmouse", "ymouse", e->pos());
    setPoint(event, "xmouse_scene", "ymouse_scene", e->scenePos());
    setPoint(event, "oxmouse", "oymouse", e->lastPos());
    setPoint(event, "oxmouse_scene", "oymouse_scene", e->lastScenePos());
    // button() is the button that caused the event, not the set held down, so a middle click
    // leaves both flags false.
    setFlag(event, "lbutton", e->button() == Qt::LeftButton);
    setFlag(event, "rbutton", e->button() == Qt::RightButton);
    return event;
}

void KlGraphicEventObjectBase::giveClickFeedback(KlObject *soundOwner)
{
    RenderEngine *engine = owner ? owner->engine.data() : nullptr;
    if (!engine)
        return;
    // A null soundOwner means the owner's own click sound.
    if (!soundOwner)
        soundOwner = owner;
    if (engine->getHapticOnClick())
        engine->vibrate(-1);
    if (!engine->playSounds())
        return;
    // The preload list keeps the default click loaded; this reference lasts one play.
    QString path =
        soundOwner->clickSound.isEmpty() ? QStringLiteral("sounds/click.wav") : soundOwner->clickSound;
    if (Sound *sound = engine->resourceManager.GetSound(path))
        sound->playAsync();
    engine->resourceManager.RemoveSound(path);
}

bool KlGraphicEventObjectBase::hoverToScript(const QString &name, QGraphicsSceneHoverEvent *e)
{
    if (!ownerHasFunction(name))
        return false;
    QScriptValue event = owner->engine->scriptEngine.newObject();
    setPoint(event, "xmouse", "ymouse", e->pos());
    setPoint(event, "xmouse_scene", "ymouse_scene", e->scenePos());
    return isHandled(callOwner(name, event));
}

bool KlGraphicEventObjectBase::keyToScript(const QString &name, QKeyEvent *e)
{
    // Keys that Qt cannot identify are not passed to scripts.
    if (e->key() == 0 || e->key() == Qt::Key_unknown || !ownerHasFunction(name))
        return false;
    QScriptValue event = owner->engine->scriptEngine.newObject();
    event.setProperty(QStringLiteral("key"), QScriptValue(e->key()), keepFlags);
    event.setProperty(QStringLiteral("text"), QScriptValue(e->text()), keepFlags);
    setFlag(event, "alt", e->modifiers() & Qt::AltModifier);
    setFlag(event, "ctrl", e->modifiers() & Qt::ControlModifier);
    setFlag(event, "shift", e->modifiers() & Qt::ShiftModifier);
    if (!isHandled(callOwner(name, event)))
        return false;
    // takenByListener left the event ignored, so a key handled by the script has to be accepted
    // explicitly.
    e->accept();
    return true;
}

// The click feedback goes with the call of "onMouseDown" only.
QScriptValue KlGraphicEventObjectBase::pressToScript(QGraphicsSceneMouseEvent *e)
{
    const QScriptValue event = mouseEventObject(e);
    giveClickFeedback();
    // Set before the call, so the flag is already true while the script runs.
    pressFeedbackGiven = true;
    return callOwner(QStringLiteral("onMouseDown"), event);
}

bool KlGraphicEventObjectBase::HoverEnter(QGraphicsSceneHoverEvent *e)
{
    // The short circuit matters: once a listener accepts the event, the script is not called.
    return takenByListener(this, &KlGraphicEventObjectBase::onHoverEnterEvent, e)
        || hoverToScript(QStringLiteral("onHoverEnter"), e);
}

bool KlGraphicEventObjectBase::HoverLeave(QGraphicsSceneHoverEvent *e)
{
    return takenByListener(this, &KlGraphicEventObjectBase::onHoverLeaveEvent, e)
        || hoverToScript(QStringLiteral("onHoverLeave"), e);
}

bool KlGraphicEventObjectBase::HoverMove(QGraphicsSceneHoverEvent *e)
{
    return takenByListener(this, &KlGraphicEventObjectBase::onHoverMoveEvent, e)
        || hoverToScript(QStringLiteral("onHoverMove"), e);
}

bool KlGraphicEventObjectBase::KeyPress(QKeyEvent *e)
{
    return takenByListener(this, &KlGraphicEventObjectBase::onKeyPressEvent, e)
        || keyToScript(QStringLiteral("onKeyDown"), e);
}

bool KlGraphicEventObjectBase::KeyRelease(QKeyEvent *e)
{
    return takenByListener(this, &KlGraphicEventObjectBase::onKeyReleaseEvent, e)
        || keyToScript(QStringLiteral("onKeyUp"), e);
}

bool KlGraphicEventObjectBase::MouseDoubleClick(QGraphicsSceneMouseEvent *e)
{
    if (takenByListener(this, &KlGraphicEventObjectBase::onMouseDoubleClickEvent, e))
        return true;
    const QString name = QStringLiteral("onDoubleClick");
    return ownerHasFunction(name) && isHandled(callOwner(name, mouseEventObject(e)));
}

bool KlGraphicEventObjectBase::MousePress(QGraphicsSceneMouseEvent *e)
{
    QGraphicsScene *scene = item ? item->scene() : nullptr;
    QGraphicsItem *pressGrabber = scene ? scene->mouseGrabberItem() : nullptr;
    if (pressToHandlers(e))
        return true;
    // Qt takes back the grab of a press left unhandled, and warns when it is
    // gone: a script that removed or hid the item, or stopped its drag, has
    // given it up already.
    if (pressGrabber && scene->mouseGrabberItem() != pressGrabber) {
        e->accept();
        return true;
    }
    return false;
}

bool KlGraphicEventObjectBase::pressToHandlers(QGraphicsSceneMouseEvent *e)
{
    if (takenByListener(this, &KlGraphicEventObjectBase::onMousePressEvent, e))
        return true;
    e->accept();
    pressFeedbackGiven = false;
    if (!owner)
        return false;

    const QString onMouseDown = QStringLiteral("onMouseDown");
    KlObject *target = liveDragTarget();
    RenderEngine *instance = RenderEngine::getInstance();
    const bool locked = instance && instance->getDragLock();

    if (target && (!locked || target->ignoreDragLock())) {
        if (ownerHasFunction(onMouseDown)) {
            pressToScript(e);
            // The callback may have removed the target.
            target = liveDragTarget();
            if (!target)
                return true;
        }
        KlGraphicEventObjectBase *armed = target->eventItem;
        armed->pressFeedbackGiven = false;
        armed->dragState = owner->dragFlags | DragArmed;
        armed->pressScenePos = e->scenePos();
        armed->startItemPos = armed->item->pos();
        armed->dragSource = owner;
        // The following moves and the release belong to the target.
        releaseMouseGrab(item);
        armed->item->grabMouse();
        return true;
    }

    if (!target && ownerHasFunction(onMouseDown)) {
        const QScriptValue result = pressToScript(e);
        pressScenePos = e->scenePos();
        if (!result.isValid() || result.isError())
            return false;
        return !result.isBool() || result.toBool();
    }

    // Keep the press when the release has work to do.
    if (ownerHasFunction(QStringLiteral("onMouseUp")) || owner->checksGestures || owner->gestureOnWidth != 0
        || owner->gestureOnHeight != 0) {
        pressScenePos = e->scenePos();
        return true;
    }
    return false;
}
