#ifndef KELVANE_LINEARTRANSFORMATION_H
#define KELVANE_LINEARTRANSFORMATION_H

#include "KlObjectTransformation.h"

#include <QList>
#include <QPointer>
#include <QTimeLine>

class KlObject;
class LinearTransformationItem;
class RenderEngine;
class TransformationParam;

// Tweens one widget object from its state at `setTarget` through a queue of
// key frames, driven by a QTimeLine.
//
// Order of use: construct, `setTarget`, `addParam(param, false)`, then
// `setTimeLine`; further key frames come from `addParam(param, true)` while
// the time line is not running. The transformation owns its key frames, and
// its time line unless `shared` is set: then the time line belongs to another
// transformation, which alone plays, pauses and stops it, and this one only
// follows its frames. A time line or target that goes away is noticed: the
// transformation then moves nothing and reports nothing.
//
// `finished` is emitted for every key frame passed when `reportEachKeyFrame`
// is set, and always when the time line finishes; at each emission `queue`
// holds the key frames not yet reached, the one now approached included.
// A receiver may stop, replace or drop the transformation, or remove its
// object: the frame in progress then ends at once.
class KELVANE_EXPORT LinearTransformation : public KlObjectTransformation
{
    Q_OBJECT

public:
    LinearTransformation();
    ~LinearTransformation() override;

    void setTarget(KlObject *object);
    // Without append, or before any key frame, the key frame becomes the end
    // key frame. With append it is queued at the end of the time line, and
    // the key frame before it moves to the frame of the parameter's time; it
    // is discarded while the time line runs or is paused, or without one.
    void addParam(TransformationParam *param, bool append);
    void setTimeLine(QTimeLine *timeLine, bool shared);
    // Leaves the time line's signals for good: used when the object drops
    // this transformation, so no frame before its deletion moves anything.
    void detachTimeLine();

    void play() override;
    void pause() override;
    void releaseProperties(KlObjectTransformation::AffectedProperties mask) override;
    // Stops an own time line and drops the queued key frames; the current
    // start and end key frames stay. Emits nothing.
    void stop() override;
    KlObjectTransformation::AffectedProperties getAffected() override;
    QString typeName() override;

    QPointer<QTimeLine> timeLine;
    QPointer<KlObject> target;
    bool reportEachKeyFrame;
    LinearTransformationItem *endFrame;
    LinearTransformationItem *startFrame;
    QList<LinearTransformationItem *> queue;
    float rightEdge;
    float bottomEdge;
    float centerX;
    float centerY;
    bool shared;

public slots:
    void frameChanged(int frame);
    void tfinished();

private:
    int keyFramesAfterEnd() const;
    void dropReachedFrame();
    void setEdges(int width, int height);
    void applyFrame(int frame);
    void reanchor(int mode);
    void repaintItemArea();
    void repaintSceneArea(const QRectF &sceneArea);

    // The engine the time line was registered with, which gets it back.
    QPointer<RenderEngine> engine;
    int stops;
    bool inFrame;
};

#endif
