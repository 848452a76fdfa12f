/*
 * Gives a frame source neutral defaults: painting draws nothing, the frame count is 0 and the
 * frame size is the invalid QSizeF().
 */
#include "KlAnimatedPixmapProvider.h"

KlAnimatedPixmapProvider::KlAnimatedPixmapProvider()
    : QObject(nullptr)
{
}

KlAnimatedPixmapProvider::~KlAnimatedPixmapProvider() = default;

void KlAnimatedPixmapProvider::paintFrame(int, QPainter *, QRectF)
{
}

int KlAnimatedPixmapProvider::frameCount()
{
    return 0;
}

QSizeF KlAnimatedPixmapProvider::frameSize()
{
    return QSizeF();
}
