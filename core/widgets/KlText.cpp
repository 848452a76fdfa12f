#include "KlText.h"

#include "AttributeValues.h"
#include "KindAttributeNames.h"
#include "KindItems.h"
#include "KlGraphicsSimpleTextItem.h"
#include "RenderEngine.h"

#include <QRegularExpression>
#include <QXmlAttributes>

namespace {

struct TextFlag {
    const char *name;
    int value;
};

const TextFlag kTextFlags[] = {
    {"TextSingleLine", Qt::TextSingleLine},
    {"TextDontClip", Qt::TextDontClip},
    {"TextExpandTabs", Qt::TextExpandTabs},
    {"TextShowMnemonic", Qt::TextShowMnemonic},
    {"TextWordWrap", Qt::TextWordWrap},
    {"TextWrapAnywhere", Qt::TextWrapAnywhere},
    {"TextHideMnemonic", Qt::TextHideMnemonic},
    {"TextJustificationForced", Qt::TextJustificationForced},
    {"AlignLeft", Qt::AlignLeft},
    {"AlignRight", Qt::AlignRight},
    {"AlignHCenter", Qt::AlignHCenter},
    {"AlignJustify", Qt::AlignJustify},
    {"AlignTop", Qt::AlignTop},
    {"AlignBottom", Qt::AlignBottom},
    {"AlignVCenter", Qt::AlignVCenter},
};

// Combines the flags of the words found in the table; unknown words add nothing and upper and
// lower case must match. The words AlignRight and TextWordWrap give 0x2 | 0x1000 = 0x1002.
int drawingFlags(const QString &value)
{
    int flags = 0;
    for (const QString &word : AttributeValues::words(value)) {
        for (const TextFlag &flag : kTextFlags) {
            if (word == QLatin1String(flag.name))
                flags |= flag.value;
        }
    }
    return flags;
}

// Returns a weight on the Qt 5 scale, where 50 is normal and 75 bold. Other values count by their
// leading digits: "63x" gives 63, while a word such as "Light" has none and gives 0.
int weight(const QString &value)
{
    if (value == QLatin1String("Bold"))
        return 75;
    if (value == QLatin1String("Black"))
        return 87;
    if (value == QLatin1String("Normal"))
        return 50;
    static const QRegularExpression leadingNumber(QStringLiteral("^\\d+"));
    const QRegularExpressionMatch match = leadingNumber.match(value);
    return match.hasMatch() ? match.captured(0).toInt() : 0;
}

// A size with the suffix "px" or "pt" (any letter case), the number before it.
bool hasSuffix(const QString &value, const char *suffix)
{
    return value.toLower().endsWith(QLatin1String(suffix));
}

} // namespace

KlText::KlText(RenderEngine *engine)
    : KlObject(engine)
    , textItem(nullptr)
{
}

KlText::~KlText()
{
    delete textItem;
    textItem = nullptr;
}

QGraphicsItem *KlText::GetItem()
{
    return textItem;
}

const QSet<QString> &KindAttributeNames::text()
{
    // These are the names BeginLoadFromXML compares against, so a new attribute belongs in both
    // places. The set is built on the first call and the returned reference stays valid.
    static const QSet<QString> names{
        QStringLiteral("Text"),       QStringLiteral("FillColor"), QStringLiteral("Color"),
        QStringLiteral("FontFamily"), QStringLiteral("Size"),      QStringLiteral("Weight"),
        QStringLiteral("Italic"),     QStringLiteral("RectSize"),  QStringLiteral("Flags")};
    return names;
}

void KlText::BeginLoadFromXML(const QXmlAttributes &attributes)
{
    QString text;
    QColor color(0, 0, 0);
    QString family = QStringLiteral("Arial");
    QString size = QStringLiteral("1");
    int fontWeight = 50;
    bool italic = false;
    int rectSize[2];
    bool hasRectSize = false;
    int flags = 0;

    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.localName(i);
        const QString value = attributes.value(i);
        if (name == QLatin1String("Text"))
            text = value;
        else if (name == QLatin1String("FillColor") || name == QLatin1String("Color"))
            color = AttributeValues::toColor(value);
        else if (name == QLatin1String("FontFamily"))
            family = value;
        else if (name == QLatin1String("Size"))
            size = value;
        else if (name == QLatin1String("Weight"))
            fontWeight = weight(value);
        else if (name == QLatin1String("Italic"))
            italic = AttributeValues::toBool(value);
        else if (name == QLatin1String("RectSize"))
            hasRectSize = AttributeValues::integers(value, 2, rectSize);
        else if (name == QLatin1String("Flags"))
            flags = drawingFlags(value);
    }

    QFont font(family);
    font.setItalic(italic);
    font.setWeight(fontWeight);
    if (hasSuffix(size, "px"))
        font.setPixelSize(AttributeValues::toInt(size.left(size.size() - 2)));
    else if (hasSuffix(size, "pt"))
        font.setPointSize(AttributeValues::toInt(size.left(size.size() - 2)));
    else
        font.setPointSize(AttributeValues::toInt(size));

    // Made whole before it joins the scene, so that no announcement of a
    // change reads its box: the text is measured once, when first needed.
    textItem = new KlGraphicsSimpleTextItem(this, text, nullptr, nullptr);
    textItem->setPen(QPen(color));
    textItem->setFont(font);
    if (hasRectSize)
        textItem->setFixedSize(QSizeF(rectSize[0], rectSize[1]));
    textItem->setFlags(flags);
    textItem->setParentItem(KindItems::parentItemFor(this));
    // A text without a parent item stands in the scene, even under a parent
    // object that has none.
    if (!textItem->parentItem())
        engine->scene.addItem(textItem);
    item = textItem;
}

void KlText::setFont(QFont font)
{
    if (textItem)
        textItem->setFont(font);
}

QFont KlText::getFont()
{
    return textItem ? textItem->font() : QFont();
}

QString KlText::getText()
{
    return textItem ? textItem->text() : QString();
}

void KlText::setText(QString t)
{
    if (textItem)
        textItem->setText(t);
}

void KlText::setSize(QString s)
{
    if (!textItem)
        return;
    // Starting from the current font keeps family, weight and italic; a newly made QFont would
    // lose them.
    QFont font = textItem->font();
    // A number without suffix means pixels here, unlike in BeginLoadFromXML, where it means
    // points: setSize("12") gives 12 pixels.
    if (hasSuffix(s, "pt"))
        font.setPointSize(AttributeValues::toInt(s.left(s.size() - 2)));
    else if (hasSuffix(s, "px"))
        font.setPixelSize(AttributeValues::toInt(s.left(s.size() - 2)));
    else
        font.setPixelSize(AttributeValues::toInt(s));
    textItem->setFont(font);
}

void KlText::setColor(QString c)
{
    // The text colour is carried by the pen, as at loading, so a new pen replaces the old colour.
    if (textItem)
        textItem->setPen(QPen(AttributeValues::toColor(c)));
}

void KlText::setFamily(QString f)
{
    if (!textItem)
        return;
    QFont font = textItem->font();
    font.setFamily(f);
    textItem->setFont(font);
}

int KlText::width()
{
    return textItem ? textItem->width() : 0;
}

int KlText::height()
{
    return textItem ? textItem->height() : 0;
}

void KlText::scheduleForRemoval()
{
    // The item is detached while this object still holds it, before the base class goes on with
    // the removal.
    KindItems::detach(this, textItem);
    KlObject::scheduleForRemoval();
}
