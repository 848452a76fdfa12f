#include "KlObject.h"

#include "AttributeValues.h"
#include "KlGraphicEventObjectBase.h"
#include "RenderEngine.h"

#include <QGraphicsItem>
#include <QXmlAttributes>

using namespace AttributeValues;

namespace {

const float kNoZ = 2147483648.0f;

int boundingMode(const QString &value)
{
    int mode = 0;
    for (const QString &word : words(value)) {
        // Ends the walk; the words before it still count.
        if (word == QLatin1String("NoBoundingRect"))
            break;
        if (word == QLatin1String("KeepIn"))
            mode += KlObject::KeepIn;
        else if (word == QLatin1String("KeepOut"))
            mode += KlObject::KeepOut;
        else if (word == QLatin1String("Elastic"))
            mode += KlObject::Elastic;
        else if (word == QLatin1String("ApplyToObject"))
            mode += KlObject::ApplyToObject;
    }
    return mode;
}

} // namespace

// The object named by a "DragTarget" value; null when there is none.
static KlObject *dragTargetOf(KlObject *object, const QString &value)
{
    if (value == QLatin1String("self"))
        return object;
    if (value == QLatin1String("root"))
        return object->root;
    QString path;
    if (!object->root) {
        path = value;
    } else if (value.startsWith(QLatin1String("main."))) {
        // A file without a Root has no main object to start from.
        if (!object->main)
            return nullptr;
        path = object->main->path + QLatin1Char('.') + value.mid(5);
    } else if (value.startsWith(QLatin1String("root."))) {
        path = object->root->path + QLatin1Char('.') + value.mid(5);
    } else {
        path = object->root->path + QLatin1Char('.') + value;
    }
    return object->engine->FindObject(path);
}

bool KlObject::ItemXMLParse(const QXmlAttributes &attributes, KlObject *object, bool ignorePosition, QString id)
{
    int x = 0;
    int y = 0;
    float z = kNoZ;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double opacity = 1.0;
    float shearH = 0;
    float shearV = 0;
    bool shearGiven = false;
    float angle = 0;
    bool angleGiven = false;
    bool visible = true;
    bool centerOnDrag = false;

    RenderEngine *engine = object->engine;
    const QSizeF sceneSize = engine->readingSceneSize ? *engine->readingSceneSize : engine->scene.sceneRect().size();
    object->dragBounds = QRectF(QPointF(0, 0), sceneSize);
    if (!id.isNull())
        object->id = id;

    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.localName(i);
        const QString value = attributes.value(i);
        if (name == QLatin1String("Id")) {
            if (id.isNull())
                object->id = value;
        } else if (name == QLatin1String("Z") || name == QLatin1String("ZIndex")) {
            z = float(toDouble(value));
        } else if (name == QLatin1String("X")) {
            x = toInt(value);
        } else if (name == QLatin1String("Y")) {
            y = toInt(value);
        } else if (name == QLatin1String("ScaleX")) {
            scaleX = toDouble(value);
        } else if (name == QLatin1String("ScaleY")) {
            scaleY = toDouble(value);
        } else if (name == QLatin1String("ShearH")) {
            shearH = float(toDouble(value));
            shearGiven = true;
        } else if (name == QLatin1String("ShearV")) {
            shearV = float(toDouble(value));
            shearGiven = true;
        } else if (name == QLatin1String("Opacity")) {
            opacity = toDouble(value);
        } else if (name == QLatin1String("Angle")) {
            angle = float(toDouble(value));
            angleGiven = angle != 0;
        } else if (name == QLatin1String("ChecksGestures")) {
            object->checksGestures = toBool(value);
        } else if (name == QLatin1String("DropKey")) {
            object->dropKey = value;
        } else if (name == QLatin1String("DroppableItems")) {
            object->droppableItems = value;
            object->acceptsDrop = true;
        } else if (name == QLatin1String("GestureOnWidth")) {
            object->gestureOnWidth = qMax(0, toInt(value));
        } else if (name == QLatin1String("GestureOnHeight")) {
            object->gestureOnHeight = qMax(0, toInt(value));
        } else if (name == QLatin1String("AcceptsDrop")) {
            object->acceptsDrop = toBool(value);
        } else if (name == QLatin1String("InvokeDropFailed")) {
            object->invokeDropFailed = toBool(value);
        } else if (name == QLatin1String("DragTarget")) {
            object->dragTarget = dragTargetOf(object, value);
        } else if (name == QLatin1String("DragBoundingMode")) {
            object->dragBoundingMode = boundingMode(value);
        } else if (name == QLatin1String("ToFrontOnDrag")) {
            object->toFrontOnDrag = toBool(value);
        } else if (name == QLatin1String("TargetDragType") || name == QLatin1String("DragType")) {
            if (value == QLatin1String("All"))
                object->dragFlags += All;
            else if (value == QLatin1String("X"))
                object->dragFlags += X;
            else if (value == QLatin1String("Y"))
                object->dragFlags += Y;
        } else if (name == QLatin1String("ElasticDragThreshold")) {
            object->elasticThreshold = toInt(value);
            object->dragBoundingMode |= Elastic | ApplyToObject;
        } else if (name == QLatin1String("DragBounds")) {
            int corners[4];
            if (integers(value, 4, corners)) {
                object->dragBounds = QRectF(QPointF(corners[0], corners[1]), QPointF(corners[2], corners[3]));
                if (object->dragBoundingMode == 0)
                    object->dragBoundingMode = KeepIn;
            }
        } else if (name == QLatin1String("KineticDrag")) {
            if (toBool(value))
                object->dragFlags += Kinetic;
        } else if (name == QLatin1String("MaxKineticVelocity")) {
            const int velocity = toInt(value);
            object->maxKineticVelocity = velocity < 0 ? 40 : velocity;
        } else if (name == QLatin1String("ReparentOnDrop")) {
            object->reparentOnDrop = toBool(value);
        } else if (name == QLatin1String("ReparentOnDrag")) {
            object->reparentOnDrag = toBool(value);
        } else if (name == QLatin1String("DropBringToFront")) {
            object->dropBringToFront = toBool(value);
        } else if (name == QLatin1String("IconizeDrops")) {
            object->iconizeDrops = toBool(value);
        } else if (name == QLatin1String("DeIconizeDrops")) {
            object->deIconizeDrops = toBool(value);
        } else if (name == QLatin1String("Icon")) {
            object->iconizeObjectFile = value;
            object->isIconized = false;
        } else if (name == QLatin1String("Object")) {
            object->iconizeObjectFile = value;
            object->isIconized = true;
        } else if (name == QLatin1String("IgnoreDragLock")) {
            object->ignoresDragLock = toBool(value);
        } else if (name == QLatin1String("CenterOnDrag")) {
            centerOnDrag = toBool(value);
        } else if (name == QLatin1String("Visible")) {
            visible = toBool(value);
        } else if (name == QLatin1String("ClickSound")) {
            // A second "ClickSound" gives back the reference of the first.
            if (!object->clickSound.isEmpty())
                engine->resourceManager.RemoveSound(object->clickSound);
            object->clickSound = value;
            if (!object->clickSound.isEmpty())
                engine->resourceManager.GetSound(object->clickSound);
        }
    }

    if (!engine->IdIsValid(object->id, object->parent))
        return false;

    object->path = object->parent ? object->parent->path + QLatin1Char('.') + object->id : object->id;

    if (object->dragFlags == 0 || object->dragFlags == Kinetic)
        object->dragFlags += All;
    if (centerOnDrag)
        object->dragFlags += CenterOnDrag;

    object->BeginLoadFromXML(attributes);

    if (object->item) {
        if (!ignorePosition) {
            object->setPos(x, y);
            if (z != kNoZ)
                object->setZValue(z);
        }
        if (angleGiven)
            object->rotate(angle);
        if (shearGiven)
            object->shear(shearH, shearV);
        object->scale(float(scaleX), float(scaleY));
        if (!visible)
            object->setVisible(false);
        object->setOpacity(float(opacity));
        if (object->acceptsDrop) {
            if (QGraphicsItem *target = object->DropTragetItem())
                target->setData(0, 1);
        }
    }

    object->sizeCacheValid = false;
    object->eventItem = dynamic_cast<KlGraphicEventObjectBase *>(object->item);
    return true;
}
