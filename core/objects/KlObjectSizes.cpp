#include "KlObject.h"

// Size cache and size queries.

int KlObject::width()
{
    return 0;
}

int KlObject::height()
{
    return 0;
}

int KlObject::swidth()
{
    return 0;
}

int KlObject::sheight()
{
    return 0;
}

int KlObject::scwidth()
{
    return 0;
}

int KlObject::scheight()
{
    return 0;
}

int KlObject::cwidth()
{
    return 0;
}

int KlObject::cheight()
{
    return 0;
}

int KlObject::cmiddleX()
{
    return 0;
}

int KlObject::cmiddleY()
{
    return 0;
}

int KlObject::cpwidth()
{
    return 0;
}

int KlObject::cpheight()
{
    return 0;
}

int KlObject::cdy()
{
    return 0;
}

int KlObject::cdx()
{
    return 0;
}

int KlObject::scdy()
{
    return 0;
}

int KlObject::scdx()
{
    return 0;
}

void KlObject::scaleToSize(int, int)
{
}

void KlObject::InvalidateSizeCache()
{
    sizeCacheValid = false;
}

void KlObject::InvalidateParentSizeCache()
{
}

void KlObject::UpdateSizeCache()
{
}

QRectF KlObject::fullBoundingRect()
{
    return fullRect;
}
