/*
 * Paints single frames cut from one sheet image. The constructor gets the sheet from the resource
 * manager and the destructor gives it back under the same path, while paintFrame moves a source
 * rectangle to the wanted cell.
 */
#include "KlStaticAnimatedPixmapProvider.h"

#include "RenderEngine.h"

#include <QPainter>
#include <QPixmap>

KlStaticAnimatedPixmapProvider::KlStaticAnimatedPixmapProvider(QString path, QSizeF frameSize, int frames,
                                                               int columns, int rows, RenderEngine *engine)
    : cellSize(frameSize)
    , frames(frames)
    , columns(qMax(1, columns))
    , rows(rows)
    , sheet(nullptr)
    , lastFrame(-1)
    , engine(engine)
{
    if (engine) {
        sheet = engine->resourceManager.GetImage(path);
        sheetPath = path;
    }
    sourceRect = QRectF(0, 0, cellSize.width(), cellSize.height());
}

KlStaticAnimatedPixmapProvider::~KlStaticAnimatedPixmapProvider()
{
    if (sheet && engine)
        engine->resourceManager.RemoveImage(sheetPath);
}

void KlStaticAnimatedPixmapProvider::paintFrame(int frame, QPainter *painter, QRectF target)
{
    if (!sheet || frame < 0 || frame >= frames)
        return;
    // The source rectangle is kept between calls and moved only for a new frame. With 4 columns of
    // 64 by 48 cells, frame 6 is column 2, row 1, at (128, 48); with a single row it is at x =
    // 384.
    if (frame != lastFrame) {
        lastFrame = frame;
        const float width = float(cellSize.width());
        const float height = float(cellSize.height());
        if (rows == 1)
            sourceRect.moveLeft(float(frame) * width);
        else
            sourceRect.moveTo(float(frame % columns) * width, float(frame / columns) * height);
    }
    painter->drawPixmap(target, *sheet, sourceRect);
}

int KlStaticAnimatedPixmapProvider::frameCount()
{
    return frames;
}

QSizeF KlStaticAnimatedPixmapProvider::frameSize()
{
    return cellSize;
}
