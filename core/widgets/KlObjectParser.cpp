/*
 * Turns the events of an XML reader into a tree of objects, each bound to its parent and the
 * script environment as its start tag arrives. openObjects is the stack of objects whose elements
 * are open, innermost in front, and depth ties an end tag to its entry. A whole-file load builds
 * from the start; a path load only matches Ids until the target is found, and finishes at its end
 * tag. skipDepth marks a subtree to ignore, and finished lets the rest of the file pass without
 * effect.
 */
#include "KlObjectParser.h"

#include "CoreLogging.h"
#include "KindAttributeNames.h"
#include "KlObject.h"
#include "KlObjectFactory.h"
#include "KlSpinGroup.h"
#include "RenderEngine.h"
#include "XmlNesting.h"

namespace {

const QString kSection = QStringLiteral("Section");
const QString kRoot = QStringLiteral("Root");
const QString kScript = QStringLiteral("Script");

} // namespace

// building starts true here, so no element is treated as a path target and matchedParts is not
// consulted.
KlObjectParser::KlObjectParser(KlObject *loadParent, RenderEngine *engine, QString &idOverride, bool raiseOnLoad,
                               void *userData)
    : loadParent(loadParent)
    , building(true)
    , idOverride(idOverride)
    , matchedParts(-1)
    , engine(engine)
    , raiseOnLoad(raiseOnLoad)
    , userData(userData)
{
}

KlObjectParser::KlObjectParser(KlObject *loadParent, RenderEngine *engine, QString path, QString &idOverride,
                               bool raiseOnLoad, void *userData)
    : loadParent(loadParent)
    , building(false)
    , pathParts(path.split(QLatin1Char('.')))
    , idOverride(idOverride)
    , matchedParts(0)
    , engine(engine)
    , raiseOnLoad(raiseOnLoad)
    , userData(userData)
{
}

KlObjectParser::~KlObjectParser()
{
    // A reader stopped by an error leaves elements open.
    for (KlObjectParserEntry *entry : qAsConst(openObjects))
        elementClosed(entry->object);
    // Only the entries are owned here; the objects are not deleted with them.
    qDeleteAll(openObjects);
}

void KlObjectParser::setDocumentLocator(QXmlLocator *documentLocator)
{
    locator = documentLocator;
}

// A spin group spreads its ring once, when its element has given it all
// its children.
void KlObjectParser::elementOpened(KlObject *object)
{
    if (auto *ring = qobject_cast<KlSpinGroup *>(object))
        ring->holdLayout();
}

void KlObjectParser::elementClosed(KlObject *object)
{
    if (auto *ring = qobject_cast<KlSpinGroup *>(object))
        ring->releaseLayout();
}

bool KlObjectParser::startDocument()
{
    return true;
}

KlObject *KlObjectParser::innermostObject() const
{
    return openObjects.isEmpty() ? nullptr : openObjects.first()->object;
}

bool KlObjectParser::buildsIntoRemovedObject() const
{
    KlObject *innermost = innermostObject();
    return (firstObject && engine->RemovalBegun(firstObject)) || (innermost && engine->RemovalBegun(innermost));
}

bool KlObjectParser::startElement(const QString &, const QString &, const QString &qName, const QXmlAttributes &atts)
{
    // Refusing stops the reader with a fatal error, as for a malformed file.
    if (++nesting > kMaxXmlNesting)
        return false;
    // A Section counts in nesting but not in depth, so its content joins the object around it.
    // endElement leaves on the same test, which keeps depth balanced.
    if (finished || qName == kSection)
        return true;
    ++depth;
    if (skipDepth)
        return true;
    if (buildsIntoRemovedObject()) {
        // A script of the file removed the object the element would join.
        skipDepth = depth;
        return true;
    }

    // bind puts new entries in front, so last() is the outermost object, which may take an element
    // for itself. Such an element still counts in depth, so its end tag closes no object.
    if (!openObjects.isEmpty() && openObjects.last()->object->startElement(qName, atts))
        return true;

    // While a path is still being matched, Root is neither built nor skipped, and the search goes
    // on inside it.
    if (qName == kRoot) {
        // A second Root would take the place of the first, whose objects
        // would then be filed nowhere: it is skipped like an unknown element.
        if (building && firstObject)
            skipDepth = depth;
        else if (building)
            startRoot(atts);
    } else if (qName == kScript && building) {
        startScript(atts);
    } else {
        startObject(qName, atts);
    }
    return true;
}

// Binds a new object into the tree and the script environment, or, when its id
// is refused, throws it away: it has no item and nobody refers to it yet.
bool KlObjectParser::bind(KlObject *object, const QString &element, const QXmlAttributes &atts, bool ignorePosition,
                          const QString &id)
{
    // Only a built-in kind can tell an attribute that nothing reads: a plug-in
    // kind reads names of its own, unknown here.
    const QSet<QString> *kindNames = nullptr;
    if (KELVANE_CORE().isDebugEnabled())
        kindNames = element == kRoot ? &KindAttributeNames::group() : KindAttributeNames::ofElement(element);
    leftToKind.clear();
    const bool bound = KlObject::ItemXMLParse(atts, object, ignorePosition, id, kindNames ? &leftToKind : nullptr);
    // The numbers are indices into atts. Without kindNames the list was not handed over and stays
    // empty, so the null pointer is not used.
    for (int i : qAsConst(leftToKind)) {
        if (!kindNames->contains(atts.localName(i)))
            logUnknownAttribute(atts.localName(i), element);
    }
    if (!bound) {
        // Otherwise result() would return a deleted object.
        if (firstObject == object)
            firstObject = nullptr;
        delete object;
        skipDepth = depth;
        return false;
    }
    engine->InitalizeScripting(object);
    // Its parent replaced it (by its icon form): its content has no object to go to.
    if (object->markedForDeletion()) {
        if (firstObject == object)
            firstObject = nullptr;
        skipDepth = depth;
        return false;
    }
    auto *entry = new KlObjectParserEntry;
    entry->object = object;
    entry->depth = depth;
    entry->element = element;
    openObjects.prepend(entry);
    elementOpened(object);
    return true;
}

void KlObjectParser::logUnknownAttribute(const QString &name, const QString &element) const
{
    qCDebug(KELVANE_CORE) << "Unknown attribute ignored:" << name << "on" << qUtf8Printable(element) << "in"
                          << fileName;
}

void KlObjectParser::startRoot(const QXmlAttributes &atts)
{
    KlObject *root = KlObjectFactory::Create(QStringLiteral("Group"), engine);
    if (!root) {
        skipDepth = depth;
        return;
    }
    // Set before bind, which clears it again if the object is refused. A refusal also sets
    // skipDepth, so the return value of bind is not needed here.
    firstObject = root;
    if (loadParent) {
        root->parent = loadParent;
        root->main = loadParent->main;
    } else {
        root->main = root;
    }
    root->root = root;
    root->userData = userData;
    bind(root, kRoot, atts, true, idOverride);
}

void KlObjectParser::startScript(const QXmlAttributes &atts)
{
    KlObject *object = innermostObject();
    if (!object) {
        // A script before any object has nobody to run for.
        skipDepth = depth;
        return;
    }
    // This member outlives one script: without the reset, a Function name from an earlier script
    // would turn this one into a function.
    scriptFunction.clear();
    int source = -1;
    for (int i = 0; i < atts.count(); ++i) {
        if (atts.localName(i) == QLatin1String("Source"))
            source = i;
        else if (atts.localName(i) == QLatin1String("Function"))
            scriptFunction = atts.value(i);
        else
            logUnknownAttribute(atts.localName(i), kScript);
    }
    if (source < 0) {
        inlineScript = true;
        scriptText.clear();
        // The reader stands just past the start tag, where the text begins.
        scriptLine = locator ? locator->lineNumber() : 1;
    } else if (scriptFunction.isEmpty()) {
        // A script from a file is run at its start tag, before later elements are built, while an
        // inline one waits for its end tag.
        engine->ExecuteFromFile(object, atts.value(source));
    } else {
        engine->CreateFunctionFromFile(object, scriptFunction, atts.value(source));
    }
}

void KlObjectParser::startObject(const QString &qName, const QXmlAttributes &atts)
{
    const bool isTarget = !building;
    if (isTarget) {
        // With the path a.b, an element with Id a raises matchedParts to 1 and is passed by; a
        // later one with Id b raises it to 2 and becomes the target. The count only grows, in
        // document order.
        for (int i = 0; i < atts.count(); ++i) {
            if (atts.localName(i) == QLatin1String("Id") && matchedParts < pathParts.size()
                && atts.value(i) == pathParts.at(matchedParts))
                ++matchedParts;
        }
        if (matchedParts < pathParts.size())
            return;
        // Tells endElement when the target closes. In a whole-file load it stays 0, which depth
        // never is at an object's end tag.
        targetDepth = depth;
    }

    KlObject *object = KlObjectFactory::Create(qName, engine);
    if (!object) {
        qCDebug(KELVANE_CORE) << "Unknown element skipped with its content:" << qName;
        skipDepth = depth;
        if (isTarget)
            finished = true;
        return;
    }
    if (!firstObject) {
        firstObject = object;
        object->userData = userData;
    }
    // The target is a root of its own, even under loadParent. Other objects share the first object
    // as root and take main from the innermost open one.
    if (isTarget) {
        object->parent = loadParent;
        object->root = object;
        object->main = loadParent ? loadParent->main : object;
    } else {
        object->root = firstObject;
        if (KlObject *parent = innermostObject()) {
            object->parent = parent;
            object->main = parent->main;
        }
    }
    if (!bind(object, qName, atts, false, isTarget ? idOverride : QString())) {
        if (isTarget)
            finished = true;
        return;
    }
    building = true;
}

void KlObjectParser::endScript()
{
    inlineScript = false;
    if (openObjects.isEmpty())
        return;
    const KlObjectParserEntry *entry = openObjects.first();
    KlObject *object = entry->object;
    ScriptPlace place;
    place.file = fileName;
    place.element = entry->element;
    place.firstLine = scriptLine;
    if (scriptFunction.isEmpty())
        engine->Execute(object, scriptText, QString(QLatin1String("")), place);
    else
        engine->CreateFunction(object, scriptFunction, scriptText, place);
    scriptText.clear();
}

bool KlObjectParser::endElement(const QString &, const QString &, const QString &qName)
{
    --nesting;
    if (finished || qName == kSection)
        return true;
    // An unknown element at depth 3 sets skipDepth to 3; a child's end at 4 only lowers depth, and
    // the element's own end at 3 lifts the skip.
    if (skipDepth) {
        if (depth == skipDepth)
            skipDepth = 0;
        --depth;
        return true;
    }

    if (qName == kScript && inlineScript) {
        endScript();
        --depth;
        return true;
    }
    if (qName == kScript && building) {
        --depth;
        return true;
    }

    if (building && !openObjects.isEmpty()) {
        KlObjectParserEntry *entry = openObjects.first();
        if (entry->depth == depth) {
            KlObject *object = entry->object;
            // The order matters: a ring's layout is released before its load handler runs, and the
            // entry stays in front until buildsIntoRemovedObject has looked at it. The children's
            // elements have closed by now, so their handlers come first.
            elementClosed(object);
            if (raiseOnLoad && !buildsIntoRemovedObject())
                engine->CallHandler(object, engine->onLoadName, QList<QScriptValue>());
            openObjects.removeFirst();
            delete entry;
            if (depth == targetDepth) {
                building = false;
                finished = true;
            }
        } else {
            entry->object->endElement(qName);
        }
    }
    --depth;
    return true;
}

QString KlObjectParser::errorString() const
{
    // The stop comes before the matching end tag, so nesting still stands above the limit when the
    // reader asks for the text.
    return nesting > kMaxXmlNesting ? QStringLiteral("elements nested too deeply") : QXmlDefaultHandler::errorString();
}

bool KlObjectParser::characters(const QString &text)
{
    // Text outside an inline script, such as white space between elements, is dropped.
    if (inlineScript)
        scriptText += text;
    return true;
}
