#ifndef KELVANE_PROVIDERSTUB_H
#define KELVANE_PROVIDERSTUB_H

#include <QString>

// The script text that publishes provider function F of provider N as N.F.
// The stub takes no parameters: the proxy reads the stub's own arguments.
inline QString providerStub(const QString &name, const QString &function, bool usesKlObjects, bool returnsValue,
                            int index)
{
    const QString number = QString::number(index, 10);
    const QString head = name + QLatin1Char('.') + function + QLatin1String("= function(){ ");
    if (returnsValue)
        return head + QLatin1String("return ScriptProxy.InvokeRet('") + name + QLatin1String("',") + number
            + QLatin1String("); }");
    return head + QLatin1String("ScriptProxy.Invoke('") + name + QLatin1String("',") + number
        + (usesKlObjects ? QLatin1String(",true); }") : QLatin1String(",false); }"));
}

#endif
