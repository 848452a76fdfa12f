#ifndef KELVANE_KLOBJECT_H
#define KELVANE_KLOBJECT_H

#include "KelvaneExport.h"
#include "KlObjectTransformation.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QScriptValue>
#include <QString>
#include <QVector>

class QGraphicsItem;
class QTimeLine;
class QTranslator;
class QXmlAttributes;
class EventHandlerItem;
class KlGraphicEventObjectBase;
class KlObjectParser;
class LinearTransformation;
class RenderEngine;
class Sound;
class TransformationParam;

// One image or sound that a widget object holds on its own behalf.
class KELVANE_EXPORT KlObjectResource
{
public:
    enum Kind { Image = 1, SoundResource = 2 };

    QString path;
    int kind = 0;
    Sound *sound = nullptr;
};

// The base of every widget object. The order of the virtual operations is
// part of the plug-in contract: provider kinds are compiled against it.
class KELVANE_EXPORT KlObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ getId)
    Q_PROPERTY(QString path READ getPath)
    Q_PROPERTY(int x READ x WRITE setX)
    Q_PROPERTY(int y READ y WRITE setY)
    Q_PROPERTY(qreal hshear READ hshear WRITE setHShear)
    Q_PROPERTY(qreal vshear READ vshear WRITE setVShear)
    Q_PROPERTY(qreal angle READ angle WRITE rotate)
    Q_PROPERTY(qreal opacity READ getOpacity WRITE setOpacity)
    Q_PROPERTY(qreal xscale READ xscale WRITE setXScale)
    Q_PROPERTY(qreal yscale READ yscale WRITE setYScale)
    Q_PROPERTY(qreal zIndex READ zValue WRITE setZValue)
    Q_PROPERTY(bool acceptHoverEvents READ acceptHoverEvents WRITE setAcceptHoverEvents)
    Q_PROPERTY(int width READ width)
    Q_PROPERTY(int height READ height)
    Q_PROPERTY(int swidth READ swidth)
    Q_PROPERTY(int sheight READ sheight)
    Q_PROPERTY(bool visible READ getVisible WRITE setVisible)

    friend class RenderEngine;
    friend class KlObjectParser;
    friend class KlGraphicEventObjectBase;

public:
    enum TargetDragType { X = 1, Y = 2, All = 4, Kinetic = 8, CenterOnDrag = 16 };
    enum BoundingRectMode {
        NoBoundingRect = 0,
        KeepIn = 1,
        KeepOut = 2,
        Elastic = 4,
        ApplyToObject = 8,
        ViewArea = 16
    };

    explicit KlObject(RenderEngine *engine);
    ~KlObject() override;

    // --- Virtual operations, in their fixed order ---
    // A kind of a plug-in overrides the ones it needs, on the GUI thread:
    // BeginLoadFromXML reads the kind's own attributes after the common ones
    // and builds its graphics item under the parent object's item (or adds it
    // to the engine's scene at the top level); GetItem returns that item,
    // which the object owns; ChildInserted and ChildRemoved tell it that a
    // child joined or left its children; startElement and endElement see
    // nested elements before the reader (true: handled); UpdateSizeCache and
    // the two Invalidate operations keep the size queries true when the kind
    // changes its extent; AcceptsDrop, ObjectDropped, DropTragetItem and
    // DropFailed make a drop target; scheduleForRemoval detaches the item and
    // stops the kind's timers. Overrides call the base where it does work
    // (sizes, drops, scheduleForRemoval).
    virtual QGraphicsItem *GetItem();
    virtual void ChildRemoved(KlObject *child);
    virtual void ChildInserted(KlObject *child);

protected slots:
    virtual void tFinished(KlObject *o, KlObjectTransformation *t);

public slots:
    virtual void rotate(qreal angle, int x, int y);
    virtual void rotate(qreal angle);
    virtual void scale(qreal xs, qreal ys, int x, int y);
    virtual void scale(qreal xs, qreal ys);
    virtual void moveBy(int dx, int dy);
    virtual void setPos(int x, int y);
    virtual qreal getOpacity();
    virtual void setOpacity(qreal op);
    virtual qreal angle();
    virtual int x();
    virtual int y();
    virtual void setX(int x);
    virtual void setY(int y);
    virtual void setXScale(qreal xscale);
    virtual void setYScale(qreal yscale);
    virtual qreal xscale();
    virtual qreal yscale();
    virtual bool visible();
    virtual void setVisible(bool val);
    virtual bool getVisible();
    virtual QPoint getRotationAxis();
    virtual qreal zValue();
    virtual void setZValue(qreal z);
    virtual int width();
    virtual int height();
    virtual int swidth();
    virtual int sheight();
    virtual int scwidth();
    virtual int scheight();
    virtual int cwidth();
    virtual int cheight();
    virtual int cmiddleX();
    virtual int cmiddleY();
    virtual int cpwidth();
    virtual int cpheight();
    virtual int cdy();
    virtual int cdx();
    virtual int scdy();
    virtual int scdx();
    virtual void scaleToSize(int width, int height);
    virtual void shear(qreal xs, qreal ys, int x, int y);
    virtual void shear(qreal vshear, qreal hshear);
    virtual qreal vshear();
    virtual qreal hshear();
    virtual void setVShear(qreal v);
    virtual void setHShear(qreal v);
    virtual void stopDrag(bool emitFailed);

protected:
    virtual void BeginLoadFromXML(const QXmlAttributes &attributes);
    virtual bool endElement(const QString &qName);
    virtual bool startElement(const QString &qName, const QXmlAttributes &atts);
    virtual void scheduleForRemoval();
    virtual void dragStarted(QPointF localStart);
    virtual void onDrag();
    virtual void InvalidateSizeCache();
    virtual void InvalidateParentSizeCache();
    virtual void UpdateSizeCache();
    virtual bool AcceptsDrop(KlObject *o);
    virtual void ObjectDropped(KlObject *o, QPointF pos);
    virtual QGraphicsItem *DropTragetItem();
    virtual bool DropFailed(KlObject *o);
    // --- end of the virtual operations ---

public:
    static KlObject *Load(QString &fileName, RenderEngine *engine, QString &id, bool raiseOnLoad, void *userData);
    static KlObject *Load(QString &fileName, RenderEngine *engine, KlObject *parent, QString &id, bool raiseOnLoad,
                          void *userData);
    static KlObject *LoadPartial(QString &fileName, RenderEngine *engine, KlObject *parent, QString &id,
                                 QString &path, bool raiseOnLoad, void *userData);

    KlObject *Iconize(bool toIcon, KlObject *newParent);
    void BeginDrag(KlObject *source, QPointF scenePos, bool, bool, bool, bool, TargetDragType type);
    KlObject *getChild(QString &id);
    float getElasticThreshold();
    void setElasticThreshold(float t);
    void setDragBounds(QRect &r, BoundingRectMode mode);
    void setDragBounds(QRect &r);
    // The object as scripts hold it: `===` to the object's name on its
    // parent, to `this` of its scripts and to what scripts pass on. Its
    // toQObject() is null; fromScriptValue gives the object.
    QScriptValue scriptThis();
    // Sets a property on the object as scripts hold it (scriptThis()), so
    // that scripts and scriptValue read it.
    void SetProperty(QString &name, QScriptValue &value);
    // The widget object behind a script value, in either form: the wrapper
    // (`scriptValue`, provider arguments) or the object scripts hold
    // (scriptThis()). Null for anything else.
    static KlObject *fromScriptValue(const QScriptValue &value);
    // What scripts see of the object: `scriptObject`, or the wrapper for an
    // object that native code bound by hand.
    QScriptValue scriptHandle() const { return scriptObject.isValid() ? scriptObject : scriptValue; }
    void emitParentChanged();

    // Transformations. The object holds at most one; each creation stops and
    // drops the current one first (deleted later, and from then on it moves
    // and reports nothing), and a new one does not start until played. Its
    // end, and with reportEachKeyFrame every key frame passed, calls the
    // script's "onTransformFinished" and emits transformFinished. A null
    // parameter, or an object marked for deletion, changes nothing.
    //
    // A linear transformation from the object's present state to `param` on
    // a new time line of `duration` ms and duration / 1000 * fps frames; the
    // curve is a QTimeLine curve name ("LinearCurve", ...), any other name
    // keeps the ease-in-out default.
    void createTransformation(TransformationParam *param, int duration, int fps, QString curve,
                              bool reportEachKeyFrame);
    // A linear transformation on the time line of synchObject's current
    // linear transformation, which alone plays, pauses and stops it. Nothing
    // when synchObject has none, or is this object.
    void createTransformation(TransformationParam *param, KlObject *synchObject);
    // Appends a key frame to the current linear transformation while its
    // time line is not running; param's time moves the key frame before it.
    void setTransformationPoint(TransformationParam *param);
    // Releases the given properties; a transformation left with none stops.
    void stopTransformation(KlObjectTransformation::AffectedProperties mask);
    // The current transformation, or null.
    KlObjectTransformation *transform();

    QRectF fullBoundingRect();

    bool markedForDeletion();
    bool ignoreDragLock();

signals:
    void transformFinished(KlObject *o, KlObjectTransformation *t);
    void iconizing(bool toIcon, KlObject *o, void **userData, bool *raiseOnLoad, QString *newId, KlObject **newObj);
    void iconized(bool toIcon, KlObject *newObject);
    void dragged(KlObject *o);
    void dragging(KlObject *o);
    void dropped(KlObject *o, QPointF &pos);
    void dragFailed(KlObject *o, QPointF &scenePos, KlObject *bestCandidate);
    void parentChanged(KlObject *o);

public slots:
    QString getId();
    QString getPath();
    void setAcceptHoverEvents(bool enabled);
    bool acceptHoverEvents();

    void createTransformationL(QScriptValue param, int duration, int fps, QString curve);
    void setTransformationPoint(QScriptValue param);
    void createTransformationLSynch(QScriptValue param, QScriptValue synchObjectTransform);
    void createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime,
                              bool ignoreEndValue, bool stopOnZeroVelocity, int startVelocity, int velocity);
    void createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime,
                              bool ignoreEndValue, bool stopOnZeroVelocity, int startVelocity);
    void createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime,
                              bool ignoreEndValue, bool stopOnZeroVelocity);
    void createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime,
                              bool ignoreEndValue);
    void createTransformation(QString propName, bool direction, qreal desValue, qreal accel, int accelTime);
    void createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime,
                                qreal decel, int decelStartTime, bool ignoreEndValue, bool stopOnZeroVelocity,
                                int startVelocity, int minVelocity, int maxVelocity);
    void createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime,
                                qreal decel, int decelStartTime, bool ignoreEndValue, bool stopOnZeroVelocity,
                                int startVelocity, int minVelocity);
    void createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime,
                                qreal decel, int decelStartTime, bool ignoreEndValue, bool stopOnZeroVelocity,
                                int startVelocity);
    void createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime,
                                qreal decel, int decelStartTime, bool ignoreEndValue, bool stopOnZeroVelocity);
    void createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime,
                                qreal decel, int decelStartTime, bool ignoreEndValue);
    void createTransformationEx(QString propName, bool direction, qreal desValue, qreal accel, int accelEndTime,
                                qreal decel, int decelStartTime);
    void stopTransformation(QScriptValue transform);
    void stopTransformation();
    void pauseTransformation();
    void playTransformation();

    bool getIconized();
    void setIconizeObjectFile(QString fileName, bool isIconized);
    void createImageResource(QString path);
    void removeImageResource(QString path);
    int createSoundResource(QString path);
    void playSound(int resId);
    void removeSoundResource(int resId);

    void stopDrag();

protected:
    static bool ItemXMLParse(const QXmlAttributes &attributes, KlObject *object, bool ignorePosition, QString id);
    KlGraphicEventObjectBase *getKlITM(KlObject *o);
    void emitDragged();
    void emitDrag();
    void emitDragFailed(QPointF &pos, KlObject *best);
    int newResourceHandle();

public:
    QString id;
    QString path;
    QPointer<KlObject> dragTarget;
    int dragFlags;
    KlObject *root;
    KlObject *main;
    KlObject *parent;
    QPointer<RenderEngine> engine;
    QString dropKey;
    QString droppableItems;
    void *userData;
    // The object's QObject wrapper: toQObject() is the object. Its prototype
    // is `scriptObject`, so reading it gives every name scripts set (their
    // handlers and values, "parent", "root", "main"), in the form scripts
    // hold. A name written on the wrapper itself is not seen by scripts:
    // set names with SetProperty.
    QScriptValue scriptValue;
    // What scripts see (scriptThis()): the object's name on its parent,
    // "parent", "root", "main" and `this` of its scripts. Its members reach
    // the wrapper.
    QScriptValue scriptObject;
    QList<KlObject *> children;
    bool acceptsDrop;
    bool toFrontOnDrag;
    bool invokeDropFailed;
    bool sizeCacheValid;
    QRectF contentRect;
    QRectF fullRect;
    bool iconizeDrops;
    bool deIconizeDrops;
    QString iconizeObjectFile;
    bool isIconized;
    bool reparentOnDrag;
    QGraphicsItem *item;
    KlGraphicEventObjectBase *eventItem;
    bool ignoresDragLock;
    bool clipsContent;
    int gestureOnWidth;
    int gestureOnHeight;
    bool deletionMarked;
    float rotationAngle;
    float xScaleFactor;
    float yScaleFactor;
    float hShearFactor;
    float vShearFactor;
    QPoint rotationAxis;
    QPointer<KlObjectTransformation> transformation;
    QRectF dragBounds;
    int elasticThreshold;
    int dragBoundingMode;
    int maxKineticVelocity;
    bool reparentOnDrop;
    bool checksGestures;
    bool dropBringToFront;
    QHash<QString, EventHandlerItem *> *eventHandlers;
    QHash<QString, QTranslator *> *translators;
    QHash<int, KlObjectResource *> *resources;
    QString clickSound;
    int lastResourceHandle;

private:
    // As the protected form; the index of every attribute that is neither "Id"
    // nor a common one, so left to the kind, is added to leftToKind.
    static bool ItemXMLParse(const QXmlAttributes &attributes, KlObject *object, bool ignorePosition, QString id,
                             QVector<int> *leftToKind);
    // For RenderEngine::Load: a picture file as an image object that is in no
    // tree; made beside the object-file reader, which knows the kinds.
    static KlObject *LoadPicture(QString &fileName, RenderEngine *engine, KlObject *parent, QString &id);
    void dropTransformation();
    void adoptTransformation(KlObjectTransformation *t);
    LinearTransformation *startLinearTransformation(TransformationParam *param, QTimeLine *timeLine, bool shared);
};

#endif
