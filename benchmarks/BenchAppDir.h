#ifndef KELVANE_BENCHAPPDIR_H
#define KELVANE_BENCHAPPDIR_H

#include <RenderEngine.h>

#include <QFile>
#include <QTemporaryDir>

// A temporary application directory that the engine reads its object files
// and pictures from while the benchmark runs.
class BenchAppDir
{
public:
    BenchAppDir()
    {
        QString appPath = dir.path() + QLatin1Char('/');
        RenderEngine::setAppPath(appPath);
    }

    QString path() const { return dir.path(); }
    QString filePath(const QString &name) const { return dir.filePath(name); }

    void write(const QString &name, const QByteArray &content) const
    {
        QFile file(filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

private:
    QTemporaryDir dir;
};

#endif
