#ifndef KELVANE_SCENEFIXTURE_H
#define KELVANE_SCENEFIXTURE_H

#include <KlObject.h>
#include <RenderEngine.h>

#include <QFileInfo>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTemporaryFile>

// Small object files written by a test, and what the scene and the screen show.
namespace SceneFixture {

// Loads "<Root>body</Root>" from a file under appDir's "widgets" folder.
inline KlObject *loadBody(RenderEngine &engine, const QString &appDir, const QString &body, const QString &id)
{
    QTemporaryFile file(appDir + "/widgets/XXXXXX.xml");
    if (!file.open())
        return nullptr;
    file.write(("<Root>" + body + "</Root>").toUtf8());
    file.close();
    return engine.Load("widgets/" + QFileInfo(file).fileName(), id, true, nullptr);
}

// The scene from its origin, drawn one to one on white.
inline QImage render(RenderEngine &engine, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    engine.scene.render(&painter, QRectF(0, 0, size, size), QRectF(0, 0, size, size));
    return image;
}

// A view whose viewport shows the scene one to one, without frame or scroll bars.
inline void showView(QGraphicsView &view, int size)
{
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(size, size);
    view.show();
}

// What the window shows: the backing store, not a fresh render.
inline QImage onScreen(QGraphicsView &view)
{
    return view.screen()->grabWindow(view.winId()).toImage();
}
}

#endif
