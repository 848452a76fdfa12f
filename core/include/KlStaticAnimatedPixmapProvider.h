#ifndef KELVANE_KLSTATICANIMATEDPIXMAPPROVIDER_H
#define KELVANE_KLSTATICANIMATEDPIXMAPPROVIDER_H

#include "KlAnimatedPixmapProvider.h"

#include <QPointer>
#include <QString>

class QPixmap;
class RenderEngine;

// Frames from a sprite sheet of the engine's image cache. With one row the
// sheet is a strip and frame n is the cell n widths from the left; otherwise
// frame n is column n mod columns, row n div columns. Columns below 1 count
// as 1. The sheet holds one cache reference, given back while the engine exists.
class KELVANE_EXPORT KlStaticAnimatedPixmapProvider : public KlAnimatedPixmapProvider
{
    Q_OBJECT

public:
    KlStaticAnimatedPixmapProvider(QString path, QSizeF frameSize, int frames, int columns, int rows,
                                   RenderEngine *engine);
    ~KlStaticAnimatedPixmapProvider() override;

    void paintFrame(int frame, QPainter *painter, QRectF target) override;
    int frameCount() override;
    QSizeF frameSize() override;

private:
    QSizeF cellSize;
    int frames;
    int columns;
    int rows;
    QPixmap *sheet;
    QString sheetPath;
    // The cell of `lastFrame`, placed again only when the frame changes.
    QRectF sourceRect;
    int lastFrame;
    QPointer<RenderEngine> engine;
};

#endif
