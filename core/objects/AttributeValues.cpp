#include "AttributeValues.h"

namespace AttributeValues {

int toInt(const QString &value)
{
    bool ok = false;
    const int result = value.toInt(&ok, 10);
    return ok ? result : 0;
}

double toDouble(const QString &value)
{
    bool ok = false;
    const double result = value.toDouble(&ok);
    return ok ? result : 0.0;
}

bool toBool(const QString &value)
{
    return value == QLatin1String("true");
}

QColor toColor(const QString &value)
{
    auto channel = [&value](int index) {
        bool ok = false;
        const int result = value.midRef(index * 2, 2).toInt(&ok, 16);
        return ok ? result : 0;
    };
    const int alpha = value.size() > 6 ? channel(3) : 255;
    return QColor::fromRgb(channel(0), channel(1), channel(2), alpha);
}

QStringList tuple(const QString &value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool integers(const QString &value, int count, int *out)
{
    const QStringList parts = tuple(value);
    if (parts.size() < count)
        return false;
    // Parts past count are ignored, and out stays untouched when the check above fails.
    for (int i = 0; i < count; ++i)
        out[i] = toInt(parts.at(i));
    return true;
}

QStringList words(const QString &value)
{
    // Empty text gives a list of one empty word, where tuple gives an empty list.
    return value.split(QLatin1Char('|'));
}

} // namespace AttributeValues
