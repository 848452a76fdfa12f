#ifndef KELVANE_KLOBJECTTRANSFORMATION_H
#define KELVANE_KLOBJECTTRANSFORMATION_H

#include "KelvaneExport.h"

#include <QObject>
#include <QString>

class KlObject;

// The base of the transformations that animate one widget object. A
// transformation is created stopped; `play` starts or resumes it, `pause`
// holds it, `stop` ends it, `releaseProperties` lets go of the given
// properties (stopping it when none is left) and `getAffected` names the
// properties it animates. `finished` carries the animated object and the
// transformation itself. The order of the virtual operations is part of the
// plug-in contract.
class KELVANE_EXPORT KlObjectTransformation : public QObject
{
    Q_OBJECT

public:
    enum AffectedProperties { X = 1, Y = 2, XScale = 4, YScale = 8, Angle = 16 };

    KlObjectTransformation();
    ~KlObjectTransformation() override;

    bool repaintEachFrame;

signals:
    void finished(KlObject *o, KlObjectTransformation *t);

public slots:
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void releaseProperties(KlObjectTransformation::AffectedProperties mask) = 0;
    virtual void stop() = 0;
    virtual KlObjectTransformation::AffectedProperties getAffected();
    virtual QString typeName() = 0;
};

#endif
