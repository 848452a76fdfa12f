#ifndef KELVANE_KLSHAPE_H
#define KELVANE_KLSHAPE_H

#include "KlObject.h"

#include <QColor>
#include <QList>

class QBrush;
class QPen;

// One vector shape: a line, a rectangle, a rounded rectangle (drawn with
// square corners), an ellipse or a polygon, antialiased, with a pen and an
// optional solid or linear-gradient fill. The geometry is a list of whole
// numbers: x1;y1;x2;y2 for a line, x;y;width;height for the rectangles and
// the ellipse, one point per pair for a polygon. Missing numbers count as 0.
class KELVANE_EXPORT KlShape : public KlObject
{
    Q_OBJECT

public:
    explicit KlShape(RenderEngine *engine);
    ~KlShape() override;

    QGraphicsItem *GetItem() override;
    void BeginLoadFromXML(const QXmlAttributes &attributes) override;

    // Builds the item anew from the stored settings and `values`. The new
    // item keeps the old one's opacity and its child items, and starts at
    // the parent's origin.
    void setValues(QList<int> &values);
    // Give the current item a brush or a pen; a line takes no brush. The
    // stored colours stay as they are.
    void setBrush(QBrush &brush);
    void setPen(QPen &pen);

protected:
    void scheduleForRemoval() override;

private:
    QGraphicsItem *buildItem(const QBrush &brush, const QPen &pen, QGraphicsItem *parentItem);
    int number(int index) const;

    QGraphicsItem *shapeItem;
    QString type;
    int cacheMode;
    QColor fillColor;
    QColor lineColor;
    QColor endColor;
    bool gradient;
    bool filled;
    int lineWidth;
    int cornerRadius;
    int gradientVector[4];
    QList<int> values;
};

#endif
