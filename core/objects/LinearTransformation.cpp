#include "LinearTransformation.h"

#include "KlObject.h"
#include "LinearTransformationItem.h"
#include "RenderEngine.h"
#include "IntRange.h"
#include "TransformationParam.h"
#include "ViewRepaint.h"

#include <QGraphicsItem>
#include <QGraphicsView>
#include <QScopedValueRollback>

// Key frames, interpolation and edges are single precision; the halves of
// the re-anchoring after a scale are taken in double.

namespace {

LinearTransformationItem *stateOf(KlObject *object)
{
    auto *frame = new LinearTransformationItem;
    frame->angle = float(object->angle());
    frame->x = float(object->x());
    frame->y = float(object->y());
    frame->xscale = float(object->xscale());
    frame->yscale = float(object->yscale());
    frame->vshear = float(object->vshear());
    frame->hshear = float(object->hshear());
    frame->frame = 0;
    return frame;
}

bool animatesAnything(const LinearTransformationItem *frame)
{
    return frame->translate || frame->rotate || frame->scale;
}

int affectedBy(const LinearTransformationItem *frame)
{
    int bits = 0;
    if (frame->scale)
        bits |= KlObjectTransformation::XScale | KlObjectTransformation::YScale;
    if (frame->translate)
        bits |= KlObjectTransformation::X | KlObjectTransformation::Y;
    if (frame->rotate)
        bits |= KlObjectTransformation::Angle;
    return bits;
}

} // namespace

LinearTransformation::LinearTransformation()
    : reportEachKeyFrame(true)
    , endFrame(nullptr)
    , startFrame(nullptr)
    , rightEdge(0)
    , bottomEdge(0)
    , centerX(0)
    , centerY(0)
    , shared(false)
    , stops(0)
    , inFrame(false)
{
}

LinearTransformation::~LinearTransformation()
{
    if (timeLine && !shared) {
        detachTimeLine();
        timeLine->stop();
        timeLine->deleteLater();
        if (engine)
            engine->TimeLineDeleted(timeLine);
    }
    timeLine = nullptr;
    // During a frame the end key frame also heads the queue.
    queue.removeAll(endFrame);
    delete startFrame;
    delete endFrame;
    qDeleteAll(queue);
}

void LinearTransformation::setTarget(KlObject *object)
{
    target = object;
    if (!object)
        return;
    engine = object->engine;
    delete startFrame;
    startFrame = stateOf(object);
    // Here the scaled size; each segment advance takes the unscaled one.
    setEdges(object->swidth(), object->sheight());
}

void LinearTransformation::addParam(TransformationParam *param, bool append)
{
    if (!param)
        return;
    LinearTransformationItem *frame = param->getItem();
    if (endFrame && append) {
        if (!timeLine || timeLine->state() != QTimeLine::NotRunning) {
            delete frame;
            return;
        }
        queue.append(frame);
        frame->frame = timeLine->endFrame();
        LinearTransformationItem *before = queue.size() == 1 ? endFrame : queue.at(queue.size() - 2);
        before->frame = timeLine->frameForTime(param->getTime());
        return;
    }
    queue.removeAll(endFrame);
    delete endFrame;
    endFrame = frame;
    if (timeLine)
        endFrame->frame = timeLine->endFrame();
}

void LinearTransformation::setTimeLine(QTimeLine *line, bool isShared)
{
    if (timeLine)
        detachTimeLine();
    timeLine = line;
    shared = isShared;
    if (!line)
        return;
    connect(line, &QTimeLine::frameChanged, this, &LinearTransformation::frameChanged);
    connect(line, &QTimeLine::finished, this, &LinearTransformation::tfinished);
    if (endFrame)
        endFrame->frame = line->endFrame();
}

void LinearTransformation::detachTimeLine()
{
    if (timeLine)
        disconnect(timeLine, nullptr, this, nullptr);
}

void LinearTransformation::play()
{
    if (!timeLine || shared || !endFrame || !target)
        return;
    // Go on from a pause; start over only at the end (Qt 5's start()
    // always restarts at 0, and its resume() at the end finishes again).
    if (timeLine->state() == QTimeLine::Running)
        return;
    if (timeLine->currentTime() == timeLine->duration())
        timeLine->start();
    else
        timeLine->resume();
}

void LinearTransformation::pause()
{
    if (!timeLine || shared || !endFrame || !target)
        return;
    if (timeLine->state() == QTimeLine::Running)
        timeLine->setPaused(true);
}

void LinearTransformation::stop()
{
    if (!endFrame || !target)
        return;
    ++stops;
    if (timeLine && !shared)
        timeLine->stop();
    // The current start and end key frames stay, even while the end key
    // frame still heads the queue during a frame.
    for (LinearTransformationItem *frame : qAsConst(queue)) {
        if (frame != endFrame && frame != startFrame)
            delete frame;
    }
    queue.clear();
}

KlObjectTransformation::AffectedProperties LinearTransformation::getAffected()
{
    if (!endFrame)
        return KlObjectTransformation::AffectedProperties(0);
    int bits = affectedBy(endFrame);
    for (const LinearTransformationItem *frame : qAsConst(queue))
        bits |= affectedBy(frame);
    return KlObjectTransformation::AffectedProperties(bits);
}

void LinearTransformation::releaseProperties(KlObjectTransformation::AffectedProperties mask)
{
    if (!(getAffected() & mask))
        return;
    QList<LinearTransformationItem *> frames = queue;
    frames.prepend(endFrame);
    bool remaining = false;
    for (LinearTransformationItem *frame : qAsConst(frames)) {
        if (mask & (X | Y))
            frame->translate = false;
        if (mask & Angle)
            frame->rotate = false;
        if (mask & (XScale | YScale))
            frame->scale = false;
        remaining = remaining || animatesAnything(frame);
    }
    if (!remaining)
        stop();
}

QString LinearTransformation::typeName()
{
    return QStringLiteral("LinearTransformation");
}

void LinearTransformation::frameChanged(int frame)
{
    // A frame delivered while a script callback of this frame runs a nested
    // event loop (an error box) would find the queue half advanced.
    if (inFrame || !target || !startFrame || !endFrame)
        return;
    const QScopedValueRollback<bool> inFrameScope(inFrame, true);
    const int stopsBefore = stops;
    // A receiver of `finished` may stop, replace or drop this transformation
    // or remove its object; the frame then ends at once.
    auto report = [&] {
        if (reportEachKeyFrame)
            emit finished(target, this);
        return stops == stopsBefore && target;
    };

    bool advanced = false;
    while (frame > endFrame->frame && keyFramesAfterEnd() > 0) {
        if (advanced) {
            if (!report())
                return;
            dropReachedFrame();
        }
        repaintItemArea();
        delete startFrame;
        startFrame = endFrame;
        // It stays in the queue until its report, which counts it.
        endFrame = queue.first();
        setEdges(target->width(), target->height());
        advanced = true;
    }

    QGraphicsItem *item = target->GetItem();
    QRectF oldArea;
    if (repaintEachFrame && item)
        oldArea = item->mapToScene(target->fullBoundingRect()).boundingRect();

    applyFrame(frame);

    if (advanced) {
        if (!report())
            return;
        dropReachedFrame();
    }

    if (repaintEachFrame && item)
        repaintSceneArea(oldArea.united(item->mapToScene(target->fullRect).boundingRect()));
}

void LinearTransformation::tfinished()
{
    if (!target)
        return;
    repaintItemArea();
    emit finished(target, this);
}

int LinearTransformation::keyFramesAfterEnd() const
{
    return queue.size() - (!queue.isEmpty() && queue.first() == endFrame ? 1 : 0);
}

void LinearTransformation::dropReachedFrame()
{
    if (!queue.isEmpty() && queue.first() == endFrame)
        queue.removeFirst();
}

void LinearTransformation::setEdges(int width, int height)
{
    rightEdge = startFrame->x + float(width);
    bottomEdge = startFrame->y + float(height);
    centerX = float(IntRange::truncate(double(startFrame->x) + width * 0.5));
    centerY = float(IntRange::truncate(double(startFrame->y) + height * 0.5));
}

void LinearTransformation::applyFrame(int frame)
{
    const LinearTransformationItem &from = *startFrame;
    const LinearTransformationItem &to = *endFrame;
    // Frames of a time line set from outside may lie anywhere in the range.
    const float segment = float(qint64(to.frame) - from.frame);
    const float step = float(qint64(frame) - from.frame);
    // Two key frames on one frame leave no way between them: the end holds.
    auto at = [segment, step](float start, float end) {
        return segment == 0 ? end : start + ((end - start) / segment) * step;
    };
    const int axisX = IntRange::truncate(to.axisX);
    const int axisY = IntRange::truncate(to.axisY);

    if (to.translate) {
        const int x = IntRange::truncate((to.fixedMode & 1) ? from.x : at(from.x, to.x));
        const int y = IntRange::truncate((!(to.fixedMode & 1) && (to.fixedMode & 2)) ? from.y : at(from.y, to.y));
        target->setPos(x, y);
    }
    if (to.rotate) {
        const int angle = IntRange::truncate(at(from.angle, to.angle));
        if (to.hasAxis)
            target->rotate(angle, axisX, axisY);
        else
            target->rotate(angle);
    }
    if (to.shear) {
        // The vertical shear goes first, into the value stored as the
        // horizontal one; widgets made for the device rely on it.
        const int vshear = IntRange::truncate(at(from.vshear, to.vshear));
        const int hshear = IntRange::truncate(at(from.hshear, to.hshear));
        if (to.hasAxis)
            target->shear(vshear, hshear, axisX, axisY);
        else
            target->shear(vshear, hshear);
    }
    if (to.scale) {
        const float xscale = at(from.xscale, to.xscale);
        const float yscale = at(from.yscale, to.yscale);
        if (to.hasAxis)
            target->scale(xscale, yscale, axisX, axisY);
        else
            target->scale(xscale, yscale);
        reanchor(to.fixedMode);
    }
}

// Keeps the start position, the centre or the right and bottom edges of the
// segment's start in place after a scale.
void LinearTransformation::reanchor(int mode)
{
    if (!(mode & 3))
        return;
    const int width = target->swidth();
    const int height = target->sheight();
    const bool keepEdges = mode & 4;
    const int x = IntRange::truncate(keepEdges ? double(rightEdge - float(width)) : double(centerX) - width * 0.5);
    const int y = IntRange::truncate(keepEdges ? double(bottomEdge - float(height)) : double(centerY) - height * 0.5);
    const int startX = IntRange::truncate(startFrame->x);
    const int startY = IntRange::truncate(startFrame->y);
    if ((mode & 3) == 3) {
        if (mode == 3)
            target->setPos(startX, startY);
        else
            target->setPos(x, y);
    } else if (mode & 1) {
        target->setX(mode == 1 ? startX : x);
    } else {
        target->setY(mode == 2 ? startY : y);
    }
}

void LinearTransformation::repaintItemArea()
{
    QGraphicsItem *item = target ? target->GetItem() : nullptr;
    if (item)
        repaintSceneArea(item->mapToScene(item->boundingRect()).boundingRect());
}

void LinearTransformation::repaintSceneArea(const QRectF &sceneArea)
{
    QGraphicsView *view = engine ? engine->view() : nullptr;
    if (!view)
        return;
    // One pixel more, so rounding leaves no stale edge.
    repaintViewAtOnce(view, view->mapFromScene(sceneArea).boundingRect().adjusted(-1, -1, 1, 1));
}
