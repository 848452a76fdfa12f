/*
 * Reads the XML attributes common to the objects and applies them in two phases. During the walk
 * each attribute is offered to Placement and then to the drag, drop and input functions until one
 * knows its name; the last three write straight into the object, while Placement only collects.
 * After the walk ItemXMLParse checks the id, builds the path, completes the drag flags and lets
 * the kind read its own attributes in BeginLoadFromXML. Only then can an item exist, so the
 * collected placement is applied last.
 */
#include "KlObject.h"

#include "AttributeValues.h"
#include "KlGraphicEventObjectBase.h"
#include "RenderEngine.h"

#include <QGraphicsItem>
#include <QXmlAttributes>

using namespace AttributeValues;

namespace {

// Marks a Z that was not given, in which case setZValue is not called. The comparison is in float,
// where 2147483647 rounds to this same value and so also counts as not given.
const float kNoZ = 2147483648.0f;

// Adds up one flag per known word and ignores unknown ones. Because it is a sum, a word is
// expected at most once: a repeated one would add its value again and give a different mode.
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

// The object named by a "DragTarget" value; null when there is none.
KlObject *dragTargetOf(KlObject *object, const QString &value)
{
    // The target is looked up during parsing, so a path finds only what the engine already knows
    // at that moment.
    if (value == QLatin1String("self"))
        return object;
    if (value == QLatin1String("root"))
        return object->root;
    QString path;
    // Without a root the value is taken as a complete path, and the prefixes "main." and "root."
    // have no special meaning.
    if (!object->root) {
        path = value;
    } else if (value.startsWith(QLatin1String("main."))) {
        // A file without a Root has no main object to start from.
        if (!object->main)
            return nullptr;
        // mid(5) cuts off the five characters of "main.": with a main path of "Win.Main", the
        // value "main.list.row" becomes "Win.Main.list.row".
        path = object->main->path + QLatin1Char('.') + value.mid(5);
    } else if (value.startsWith(QLatin1String("root."))) {
        path = object->root->path + QLatin1Char('.') + value.mid(5);
    } else {
        path = object->root->path + QLatin1Char('.') + value;
    }
    return object->engine->FindObject(path);
}

// Where the item stands and how it looks; applied to the item once the
// object has one.
struct Placement {
    int x = 0;
    int y = 0;
    float z = kNoZ;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double opacity = 1.0;
    float shearH = 0;
    float shearV = 0;
    // Set even for a shear of 0, unlike angleGiven, which stays false for an angle of 0.
    bool shearGiven = false;
    float angle = 0;
    bool angleGiven = false;
    bool visible = true;

    // Stores the value if the name is one of the placement's and returns false otherwise, so that
    // the caller can offer the attribute to the next function.
    bool take(const QString &name, const QString &value)
    {
        if (name == QLatin1String("Z") || name == QLatin1String("ZIndex")) {
            // Both names write the same field, so the later one in the document counts.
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
            // A later "Angle" of 0 cancels an earlier one, as the flag is set anew each time.
            angleGiven = angle != 0;
        } else if (name == QLatin1String("Visible")) {
            visible = toBool(value);
        } else {
            return false;
        }
        return true;
    }
};

// How the object drags; false when the name is none of these.
bool takeDragAttribute(KlObject *object, const QString &name, const QString &value, bool &centerOnDrag)
{
    if (name == QLatin1String("DragTarget")) {
        object->dragTarget = dragTargetOf(object, value);
    } else if (name == QLatin1String("DragBoundingMode")) {
        // Replaces the whole mode, including the flags an earlier "ElasticDragThreshold" added and
        // the KeepIn an earlier "DragBounds" implied.
        object->dragBoundingMode = boundingMode(value);
    } else if (name == QLatin1String("ToFrontOnDrag")) {
        object->toFrontOnDrag = toBool(value);
    } else if (name == QLatin1String("TargetDragType") || name == QLatin1String("DragType")) {
        // The flags are added to what is there. A value that is none of the three adds nothing,
        // and ItemXMLParse then falls back to All if no other attribute gave a direction.
        if (value == QLatin1String("All"))
            object->dragFlags += KlObject::All;
        else if (value == QLatin1String("X"))
            object->dragFlags += KlObject::X;
        else if (value == QLatin1String("Y"))
            object->dragFlags += KlObject::Y;
    } else if (name == QLatin1String("ElasticDragThreshold")) {
        object->elasticThreshold = toInt(value);
        object->dragBoundingMode |= KlObject::Elastic | KlObject::ApplyToObject;
    } else if (name == QLatin1String("DragBounds")) {
        int corners[4];
        // The numbers are two corners: 10, 20, 110 and 70 give a rectangle at (10, 20) that is 100
        // wide and 50 high. If they can't be read, the bounds stay as they were, at first the
        // whole scene.
        if (integers(value, 4, corners)) {
            object->dragBounds = QRectF(QPointF(corners[0], corners[1]), QPointF(corners[2], corners[3]));
            // Bounds alone imply KeepIn, but a mode set by an earlier attribute is left as it is.
            if (object->dragBoundingMode == 0)
                object->dragBoundingMode = KlObject::KeepIn;
        }
    } else if (name == QLatin1String("KineticDrag")) {
        if (toBool(value))
            object->dragFlags += KlObject::Kinetic;
    } else if (name == QLatin1String("MaxKineticVelocity")) {
        const int velocity = toInt(value);
        // A negative value restores the constructor's default of 40. Zero is kept and limits a
        // fling's velocity to 0.
        object->maxKineticVelocity = velocity < 0 ? 40 : velocity;
    } else if (name == QLatin1String("ReparentOnDrag")) {
        object->reparentOnDrag = toBool(value);
    } else if (name == QLatin1String("IgnoreDragLock")) {
        object->ignoresDragLock = toBool(value);
    } else if (name == QLatin1String("CenterOnDrag")) {
        // Only noted here, because a flag added now would make dragFlags nonzero and hide from
        // ItemXMLParse that no direction was given.
        centerOnDrag = toBool(value);
    } else {
        return false;
    }
    return true;
}

// What the object does with what is dropped on it; false when the name is
// none of these.
bool takeDropAttribute(KlObject *object, const QString &name, const QString &value)
{
    if (name == QLatin1String("DropKey")) {
        object->dropKey = value;
    } else if (name == QLatin1String("DroppableItems")) {
        // Naming droppable items switches acceptsDrop on, so an "AcceptsDrop" of false has an
        // effect only if it comes later in the document.
        object->droppableItems = value;
        object->acceptsDrop = true;
    } else if (name == QLatin1String("AcceptsDrop")) {
        object->acceptsDrop = toBool(value);
    } else if (name == QLatin1String("InvokeDropFailed")) {
        object->invokeDropFailed = toBool(value);
    } else if (name == QLatin1String("ReparentOnDrop")) {
        object->reparentOnDrop = toBool(value);
    } else if (name == QLatin1String("DropBringToFront")) {
        object->dropBringToFront = toBool(value);
    } else if (name == QLatin1String("IconizeDrops")) {
        object->iconizeDrops = toBool(value);
    } else if (name == QLatin1String("DeIconizeDrops")) {
        object->deIconizeDrops = toBool(value);
    } else if (name == QLatin1String("Icon")) {
        // "Icon" and "Object" share one field for the file, and isIconized tells which of the two
        // it holds. The later attribute wins.
        object->iconizeObjectFile = value;
        object->isIconized = false;
    } else if (name == QLatin1String("Object")) {
        object->iconizeObjectFile = value;
        object->isIconized = true;
    } else {
        return false;
    }
    return true;
}

// Gestures and the click sound; false when the name is none of these.
bool takeInputAttribute(KlObject *object, const QString &name, const QString &value)
{
    if (name == QLatin1String("ChecksGestures")) {
        object->checksGestures = toBool(value);
    } else if (name == QLatin1String("GestureOnWidth")) {
        // Zero means no threshold of its own, and tap then uses a share of the scene width. A
        // value of -5 is stored as 0.
        object->gestureOnWidth = qMax(0, toInt(value));
    } else if (name == QLatin1String("GestureOnHeight")) {
        object->gestureOnHeight = qMax(0, toInt(value));
    } else if (name == QLatin1String("ClickSound")) {
        ResourceManager &resources = object->engine->resourceManager;
        // A second "ClickSound" gives back the reference of the first.
        if (!object->clickSound.isEmpty())
            resources.RemoveSound(object->clickSound);
        object->clickSound = value;
        // Takes a reference that the destructor, or a further "ClickSound", gives back.
        if (!object->clickSound.isEmpty())
            resources.GetSound(object->clickSound);
    } else {
        return false;
    }
    return true;
}

} // namespace

bool KlObject::ItemXMLParse(const QXmlAttributes &attributes, KlObject *object, bool ignorePosition, QString id)
{
    return ItemXMLParse(attributes, object, ignorePosition, id, nullptr);
}

// Returns false when the id is not valid under the parent. By then the attributes are already in
// the object, but the path is not set and BeginLoadFromXML has not run. leftToKind, if given,
// receives the indices of the attributes nothing here knew.
bool KlObject::ItemXMLParse(const QXmlAttributes &attributes, KlObject *object, bool ignorePosition, QString id,
                            QVector<int> *leftToKind)
{
    Placement placement;
    bool centerOnDrag = false;

    RenderEngine *engine = object->engine;
    const QSizeF sceneSize = engine->readingSceneSize ? *engine->readingSceneSize : engine->scene.sceneRect().size();
    // Set before the walk, so that a "DragBounds" attribute can replace it.
    object->dragBounds = QRectF(QPointF(0, 0), sceneSize);
    if (!id.isNull())
        object->id = id;

    // Each attribute applies at once, in document order, so a later one
    // touching the same field wins.
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.localName(i);
        const QString value = attributes.value(i);
        if (name == QLatin1String("Id")) {
            // An id passed by the caller beats the attribute. Null, not empty, is the sign that
            // none was passed.
            if (id.isNull())
                object->id = value;
            continue;
        }
        const bool common = placement.take(name, value) || takeDragAttribute(object, name, value, centerOnDrag)
            || takeDropAttribute(object, name, value) || takeInputAttribute(object, name, value);
        // Any other name is the kind's own, read in BeginLoadFromXML.
        if (!common && leftToKind)
            leftToKind->append(i);
    }

    if (!engine->IdIsValid(object->id, object->parent))
        return false;

    // A parent path of "Win.Main" and the id "ok" give "Win.Main.ok"; without a parent the path is
    // the id alone.
    object->path = object->parent ? object->parent->path + QLatin1Char('.') + object->id : object->id;

    // Kinetic says how a drag ends, not where it may go, so on its own it still needs a direction.
    // CenterOnDrag is added afterwards to keep this test simple.
    if (object->dragFlags == 0 || object->dragFlags == Kinetic)
        object->dragFlags += All;
    if (centerOnDrag)
        object->dragFlags += CenterOnDrag;

    object->BeginLoadFromXML(attributes);

    if (object->item) {
        if (!ignorePosition) {
            // From here on the order is fixed, whatever the order of the attributes: position,
            // rotation, shear, scale.
            object->setPos(placement.x, placement.y);
            if (placement.z != kNoZ)
                object->setZValue(placement.z);
        }
        if (placement.angleGiven)
            object->rotate(placement.angle);
        if (placement.shearGiven)
            object->shear(placement.shearH, placement.shearV);
        // Scaling an untransformed item by one changes nothing, but would
        // give the item transform data of its own.
        const float scaleX = float(placement.scaleX);
        const float scaleY = float(placement.scaleY);
        // After a rotation or shear the transform is no longer the identity, so scale is then
        // called even with factors of 1.
        if (scaleX != object->xScaleFactor || scaleY != object->yScaleFactor || !object->item->transform().isIdentity())
            object->scale(scaleX, scaleY);
        if (!placement.visible)
            object->setVisible(false);
        object->setOpacity(float(placement.opacity));
        if (object->acceptsDrop) {
            // This mark is what DropAtRelease looks for: without it the item under the cursor is
            // not considered as a target.
            if (QGraphicsItem *target = object->DropTragetItem())
                target->setData(0, 1);
        }
    }

    object->sizeCacheValid = false;
    // Has to follow BeginLoadFromXML, which may be what creates the item. With no item, or one of
    // another class, the cast gives null.
    object->eventItem = dynamic_cast<KlGraphicEventObjectBase *>(object->item);
    return true;
}
