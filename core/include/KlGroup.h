#ifndef KELVANE_KLGROUP_H
#define KELVANE_KLGROUP_H

#include "KlObject.h"

#include <QSize>

class KlQGroupGraphicsItem;

// An invisible rectangle that holds child objects ("Group", and every "Root").
class KELVANE_EXPORT KlGroup : public KlObject
{
    Q_OBJECT

public:
    explicit KlGroup(RenderEngine *engine);
    ~KlGroup() override;

    QGraphicsItem *GetItem() override;
    void BeginLoadFromXML(const QXmlAttributes &attributes) override;
    void setSize(QSize &size);

protected:
    void scheduleForRemoval() override;

    KlQGroupGraphicsItem *groupItem;
};

#endif
