#ifndef KELVANE_APPDIRCOPY_H
#define KELVANE_APPDIRCOPY_H

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

// A copy of the build's application directory in the test's scratch folder,
// whose widgets the test then puts in place, so that no test depends on the
// sample widgets. Empty when the copy fails.
inline QString copyOfAppDir()
{
    const QString target = qEnvironmentVariable("KELVANE_TEST_SCRATCH") + QStringLiteral("/app");
    if (QProcess::execute(QStringLiteral("cp"), {"-R", QStringLiteral(KELVANE_APP_DIR), target}) != 0)
        return QString();
    return target;
}

// Replaces the file at a relative path of an application directory.
inline bool putFile(const QString &appDir, const QString &relative, const QString &source)
{
    const QString path = appDir + QLatin1Char('/') + relative;
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile::remove(path);
    return QFile::copy(source, path);
}

#endif
