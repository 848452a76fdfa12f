#ifndef KELVANE_KLANIMATEDPIXMAPPROVIDER_H
#define KELVANE_KLANIMATEDPIXMAPPROVIDER_H

#include "KelvaneExport.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The frame source of an animation. Plug-ins derive from it to play frames
// of their own; the order of the virtual operations is part of the plug-in
// contract. The base has no frames.
class KELVANE_EXPORT KlAnimatedPixmapProvider : public QObject
{
    Q_OBJECT

public:
    KlAnimatedPixmapProvider();
    ~KlAnimatedPixmapProvider() override;

    // Draws `frame` into `target`; a frame outside 0 .. frameCount() - 1 draws nothing.
    virtual void paintFrame(int frame, QPainter *painter, QRectF target);
    virtual int frameCount();
    // The size of one frame; invalid when there is none.
    virtual QSizeF frameSize();
};

#endif
