#ifndef KELVANE_KLTEXT_H
#define KELVANE_KLTEXT_H

#include "KlObject.h"

#include <QFont>

class KlGraphicsSimpleTextItem;

// A string drawn with one font and one colour, in a measured or a fixed box.
class KELVANE_EXPORT KlText : public KlObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ getText WRITE setText)

public:
    explicit KlText(RenderEngine *engine);
    ~KlText() override;

    QGraphicsItem *GetItem() override;
    void BeginLoadFromXML(const QXmlAttributes &attributes) override;
    void setFont(QFont font);
    QFont getFont();

public slots:
    QString getText();
    void setText(QString t);
    void setSize(QString s);
    void setColor(QString c);
    void setFamily(QString f);
    int width() override;
    int height() override;

protected:
    void scheduleForRemoval() override;

private:
    KlGraphicsSimpleTextItem *textItem;
};

#endif
