/*
 * Lets a script describe a key frame one property at a time, each going through an accessor pair
 * to a private field. The setters store what they get: none checks a range or touches another
 * field. Setting x therefore leaves translate as it was, and a script sets the value and its flag
 * separately. getItem is the way from this object to a LinearTransformationItem.
 */
#ifndef KELVANE_TRANSFORMATIONPARAM_H
#define KELVANE_TRANSFORMATIONPARAM_H

#include "KelvaneExport.h"

#include <QObject>
#include <QScriptEngine>

class LinearTransformationItem;

// One key frame as scripts describe it ("new TransformationParam()").
class KELVANE_EXPORT TransformationParam : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal angle READ getAngle WRITE setAngle)
    Q_PROPERTY(int x READ getX WRITE setX)
    Q_PROPERTY(int y READ getY WRITE setY)
    Q_PROPERTY(qreal xscale READ getXScale WRITE setXScale)
    Q_PROPERTY(qreal yscale READ getYScale WRITE setYScale)
    Q_PROPERTY(bool rotate READ getRotate WRITE setRotate)
    Q_PROPERTY(bool translate READ getTranslate WRITE setTranslate)
    Q_PROPERTY(bool scale READ getScale WRITE setScale)
    Q_PROPERTY(bool shear READ getShear WRITE setShear)
    Q_PROPERTY(int fixedMode READ getFixedMode WRITE setFixedMode)
    Q_PROPERTY(int axisX READ getXAxis WRITE setXAxis)
    Q_PROPERTY(int axisY READ getYAxis WRITE setYAxis)
    Q_PROPERTY(int time READ getTime WRITE setTime)
    Q_PROPERTY(qreal vshear READ getVShear WRITE setVShear)
    Q_PROPERTY(qreal hshear READ getHShear WRITE setHShear)

public:
    // The argument is accepted for the script constructor and ignored:
    // the script engine owns the object, so it never gets a parent.
    explicit TransformationParam(QObject *ignored = nullptr);

    LinearTransformationItem *getItem();

    qreal getAngle() const { return angle; }
    // Scripts work in doubles but the field is a float, so 0.1 reads back as about 0.1000000015;
    // compare with a tolerance.
    void setAngle(qreal v) { angle = float(v); }
    int getX() const { return x; }
    // The property is an int, so a script's fraction cannot reach the field, although
    // LinearTransformationItem holds x as a float.
    void setX(int v) { x = v; }
    int getY() const { return y; }
    void setY(int v) { y = v; }
    qreal getXScale() const { return xscale; }
    void setXScale(qreal v) { xscale = float(v); }
    qreal getYScale() const { return yscale; }
    void setYScale(qreal v) { yscale = float(v); }
    qreal getHShear() const { return hshear; }
    void setHShear(qreal v) { hshear = float(v); }
    qreal getVShear() const { return vshear; }
    void setVShear(qreal v) { vshear = float(v); }
    bool getRotate() const { return rotate; }
    void setRotate(bool v) { rotate = v; }
    bool getTranslate() const { return translate; }
    void setTranslate(bool v) { translate = v; }
    bool getScale() const { return scale; }
    void setScale(bool v) { scale = v; }
    bool getShear() const { return shear; }
    void setShear(bool v) { shear = v; }
    // Reads back as a bool: a stored 5 reads 1, while key frames use 5.
    int getFixedMode() const { return fixedMode != 0; }
    void setFixedMode(int v) { fixedMode = v; }
    int getXAxis() const { return axisX; }
    // LinearTransformationItem has a hasAxis flag and this class has none: an axis set to 0, 0
    // leaves the same field values as one never set.
    void setXAxis(int v) { axisX = v; }
    int getYAxis() const { return axisY; }
    void setYAxis(int v) { axisY = v; }
    int getTime() const { return time; }
    void setTime(int v) { time = v; }

private:
    float angle = 0;
    int x = 0;
    int y = 0;
    // Scales start at 1, the neutral factor, where the other numbers start at 0.
    float xscale = 1.0f;
    float yscale = 1.0f;
    float hshear = 0;
    float vshear = 0;
    bool rotate = false;
    bool translate = false;
    bool scale = false;
    bool shear = false;
    int fixedMode = 0;
    int axisX = 0;
    int axisY = 0;
    int time = 0;
};

// Supplies the script-side constructor function, which converts the first script argument to the
// QObject pointer that the C++ constructor takes; a missing argument arrives as null.
Q_SCRIPT_DECLARE_QMETAOBJECT(TransformationParam, QObject *)

#endif
