/*
 * Builds objects from files: an object file runs through an XML reader whose handler creates the
 * tree, and a picture becomes a single image object. Load and LoadPartial differ in the handler
 * they set up and share parse for the rest. The slot for the scene size belongs to the engine, so
 * a load started by a script during another read finds it already filled.
 */
#include "KlObject.h"

#include "KlImage.h"
#include "KlObjectParser.h"
#include "KlObjectParserErrorHandler.h"
#include "RenderEngine.h"

#include <QFile>
#include <QGraphicsScene>
#include <QXmlSimpleReader>

namespace {

// Keeps the scene size of the outermost read for every object it builds.
class SceneSizeForReading
{
public:
    explicit SceneSizeForReading(const QSizeF *&slot, const QGraphicsScene &scene)
        : slot(slot)
        , outermost(!slot)
    {
        // A nested read finds the slot set and leaves it alone at both ends; clearing it there
        // would take the size from the outer read. The pointer refers to this guard's own member,
        // so it must be reset when the guard goes.
        if (outermost) {
            size = scene.sceneRect().size();
            slot = &size;
        }
    }
    ~SceneSizeForReading()
    {
        if (outermost)
            slot = nullptr;
    }

private:
    const QSizeF *&slot;
    const bool outermost;
    QSizeF size;
};

KlObject *parse(const QString &fileName, RenderEngine *engine, KlObjectParser &handler, const QSizeF *&sceneSizeSlot)
{
    SceneSizeForReading sceneSize(sceneSizeSlot, engine->scene);
    QXmlSimpleReader reader;
    QFile file(fileName);
    QXmlInputSource source(&file);
    KlObjectParserErrorHandler errors(engine, fileName);
    handler.setFileName(fileName);
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&errors);
    reader.parse(&source);
    file.close();
    // An error that stops the reader does not empty the result: the first object built up to then
    // is still returned, or null if there is none.
    return handler.result();
}

} // namespace

KlObject *KlObject::Load(QString &fileName, RenderEngine *engine, QString &id, bool raiseOnLoad, void *userData)
{
    return Load(fileName, engine, nullptr, id, raiseOnLoad, userData);
}

KlObject *KlObject::Load(QString &fileName, RenderEngine *engine, KlObject *parent, QString &id, bool raiseOnLoad,
                         void *userData)
{
    KlObjectParser handler(parent, engine, id, raiseOnLoad, userData);
    return parse(fileName, engine, handler, engine->readingSceneSize);
}

KlObject *KlObject::LoadPartial(QString &fileName, RenderEngine *engine, KlObject *parent, QString &id, QString &path,
                                bool raiseOnLoad, void *userData)
{
    // The path comes before the id; both are strings, so the compiler would not notice a swap.
    KlObjectParser handler(parent, engine, path, id, raiseOnLoad, userData);
    return parse(fileName, engine, handler, engine->readingSceneSize);
}

KlObject *KlObject::LoadPicture(QString &fileName, RenderEngine *engine, KlObject *parent, QString &id)
{
    // The key is the file name, so that the image's end gives back the cache's reference.
    QString key = fileName;
    QPixmap *pixmap = engine->resourceManager.GetImage(key);
    auto *image = new KlImage(pixmap, id, engine, key);
    image->parent = parent;
    // Without a parent the image is its own root and main object.
    image->root = parent ? parent->root : image;
    image->main = parent ? parent->main : image;
    return image;
}
