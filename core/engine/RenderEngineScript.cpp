#include "RenderEngine.h"

#include "CoreLogging.h"
#include "KlObject.h"
#include "PlatformPath.h"
#include "ScriptErrorBox.h"
#include "WidgetScriptClass.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>

namespace {

const int kCompiledScripts = 1024;

// Runs one call in a context of its own and reports what it throws.
QScriptValue callReported(QScriptEngine &engine, QScriptValue function, const QScriptValue &thisObject,
                          const QList<QScriptValue> &arguments)
{
    engine.pushContext();
    // An exception left from earlier code would otherwise be reported as one of this call.
    engine.clearExceptions();
    const QScriptValue result = function.call(thisObject, arguments);
    if (engine.hasUncaughtException())
        ScriptErrorBox(engine, true);
    engine.popContext();
    return result;
}

// Calls the owner's property of that name, when it has one, with the owner as this.
template <typename Name>
QScriptValue callPropertyOf(QScriptEngine &engine, const QScriptValue &owner, const Name &name,
                            const QList<QScriptValue> &arguments)
{
    // A missing property reads as an invalid value, so an object without such a handler is skipped
    // quietly. Name is a template parameter because callers pass QString as well as QScriptString.
    const QScriptValue function = owner.property(name);
    if (!function.isValid())
        return QScriptValue();
    return callReported(engine, function, owner, arguments);
}

// Evaluates an expression with `thisObject` as this; exceptions are not reported.
// Names resolve against `thisObject` first, so "child.onTap" finds the object's child.
QScriptValue evaluateWithThis(QScriptEngine &engine, const QScriptValue &thisObject, const QString &expression)
{
    QScriptContext *context = engine.pushContext();
    context->setThisObject(thisObject);
    if (thisObject.isObject() && !thisObject.strictlyEquals(engine.globalObject()))
        context->pushScope(thisObject);
    const QScriptValue result = engine.evaluate(expression, QString(), 1);
    // An exception left here could make a surrounding callReported report a lookup that merely
    // failed.
    engine.clearExceptions();
    engine.popContext();
    return result;
}

// The script value outlives its QObject, and toQObject() then returns null. A widget object keeps
// its wrapper in data(), so that is tested instead.
bool wrapsDeletedObject(const QScriptValue &value)
{
    if (value.isQObject())
        return !value.toQObject();
    return WidgetScriptClass::isWidgetObject(value) && !value.data().toQObject();
}

// Reads a script file; `path` is where it was looked for.
bool readAppFile(const QString &fileName, QString *text, QString *path)
{
    QFile file(PlatformPath::resolve(RenderEngine::getAppPath() + fileName));
    *path = file.fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        // Users see nothing; the log tells an author which name missed.
        qCDebug(KELVANE_CORE) << "Script file not read:" << fileName << "at" << file.fileName();
        return false;
    }
    QTextStream stream(&file);
    *text = stream.readAll();
    return true;
}

// The box shows QtScript's words only; the log adds where the text stands.
// An exception of code that ran (eval of a bad string, say) is no syntax
// error of the text itself and is not logged.
void logSyntaxError(const QScriptEngine &engine, const QString &script, const QString &file, int firstLine,
                    const QString &element, const QString &id)
{
    const QScriptSyntaxCheckResult check = QScriptEngine::checkSyntax(script);
    if (check.state() == QScriptSyntaxCheckResult::Valid)
        return;
    const int textLine = check.errorLineNumber() > 0 ? check.errorLineNumber() : engine.uncaughtExceptionLineNumber();
    const int line = firstLine + qMax(textLine, 1) - 1;
    const QString error = engine.uncaughtException().toString();
    if (file.isEmpty())
        qCWarning(KELVANE_CORE) << "Script syntax error:" << error << "line" << line;
    else if (element.isEmpty())
        qCWarning(KELVANE_CORE) << "Script syntax error:" << error << "in" << file << "line" << line;
    else
        qCWarning(KELVANE_CORE) << "Script syntax error:" << error << "in the Script of" << qUtf8Printable(element)
                                << id << "in" << file << "line" << line;
}

// Cuts the first folder off: scripts/lang/main.js gives lang/main.js, and main.js stays as it is.
// A backslash counts only when there is no slash.
QString translationKey(const QString &fileName)
{
    int separator = fileName.indexOf(QLatin1Char('/'));
    if (separator < 0)
        separator = fileName.indexOf(QLatin1Char('\\'));
    return separator < 0 ? fileName : fileName.mid(separator + 1);
}

} // namespace

// Object files repeat their scripts for every copy of a widget: each text
// is compiled once. The table is bounded, so that varied texts do not pile up.
QScriptProgram RenderEngine::compiledScript(const QString &script, const QString &fileName)
{
    const QPair<QString, QString> key(script, fileName);
    auto it = compiledScripts.constFind(key);
    if (it != compiledScripts.constEnd())
        return it.value();
    // The table is emptied as a whole at 1024 entries, so the next insert brings it back to one.
    // Programs are handed out as copies, which lets a running script trigger this without losing
    // its own program.
    if (compiledScripts.size() >= kCompiledScripts)
        compiledScripts.clear();
    const QScriptProgram program(script, fileName, 1);
    compiledScripts.insert(key, program);
    return program;
}

void RenderEngine::Execute(KlObject *object, QString script, QString fileName, const ScriptPlace &place)
{
    if (!object)
        return;
    // The script may remove its own object.
    const QString id = object->id;
    QScriptContext *context = scriptEngine.pushContext();
    context->setThisObject(object->scriptHandle());
    scriptEngine.clearExceptions();
    scriptEngine.evaluate(compiledScript(script, fileName));
    if (scriptEngine.hasUncaughtException()) {
        logSyntaxError(scriptEngine, script, place.file, place.firstLine, place.element, id);
        ScriptErrorBox(scriptEngine, false);
    }
    scriptEngine.popContext();
}

void RenderEngine::ExecuteFromFile(KlObject *object, QString fileName)
{
    if (!object)
        return;
    QString text;
    ScriptPlace place;
    if (!readAppFile(fileName, &text, &place.file))
        return;

    const QString key = translationKey(fileName);
    if (!object->translators || !object->translators->contains(key)) {
        auto *translator = new QTranslator();
        const QString translationFile = AppPath + key + QLatin1Char('_') + QLocale::system().name();
        if (translator->load(translationFile, QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
            if (!object->translators)
                object->translators = new QHash<QString, QTranslator *>();
            object->translators->insert(key, translator);
        } else {
            delete translator;
        }
    }
    Execute(object, text, key, place);
}

void RenderEngine::CreateFunction(KlObject *object, QString &name, QString body, const ScriptPlace &place)
{
    if (!object)
        return;
    const int paren = name.indexOf(QLatin1Char('('));
    QString line;
    if (paren >= 0)
        line = QLatin1String("this.") + name.left(paren) + QLatin1String(" = function") + name.mid(paren)
            + QLatin1Char('{') + body + QLatin1Char('}');
    else
        line = QLatin1String("this.") + name + QLatin1String(" = function(){") + body + QLatin1Char('}');
    // The body begins on the line's first line, so its lines count as the text's.
    Execute(object, line, QString(), place);
}

void RenderEngine::CreateFunctionFromFile(KlObject *object, QString &name, QString fileName)
{
    if (!object)
        return;
    QString text;
    ScriptPlace place;
    if (!readAppFile(fileName, &text, &place.file))
        return;
    CreateFunction(object, name, text, place);
}

QScriptValue RenderEngine::CallFunction(QString name, QList<QScriptValue> arguments)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        const QScriptValue function = scriptEngine.globalObject().property(name);
        // With an invalid this value, QScriptValue::call uses the global object.
        return callReported(scriptEngine, function, QScriptValue(), arguments);
    }
    const QScriptValue owner = evaluateWithThis(scriptEngine, scriptEngine.globalObject(), name.left(dot));
    if (!owner.isValid() || wrapsDeletedObject(owner))
        return QScriptValue();
    return callPropertyOf(scriptEngine, owner, name.mid(dot + 1), arguments);
}

QScriptValue RenderEngine::CallFunction(KlObject *object, QString name, QList<QScriptValue> arguments)
{
    if (!object || object->deletionMarked)
        return QScriptValue();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return callPropertyOf(scriptEngine, object->scriptHandle(), name, arguments);
    const QScriptValue owner = evaluateWithThis(scriptEngine, object->scriptHandle(), name.left(dot));
    if (!owner.isValid())
        return QScriptValue();
    return callPropertyOf(scriptEngine, owner, name.mid(dot + 1), arguments);
}

QScriptValue RenderEngine::CallHandler(KlObject *object, const QScriptString &name,
                                       const QList<QScriptValue> &arguments)
{
    // Remove calls onUnload through here before it schedules the object for removal, so that
    // handler still runs; an object already marked gets no more calls.
    if (!object || object->deletionMarked)
        return QScriptValue();
    return callPropertyOf(scriptEngine, object->scriptHandle(), name, arguments);
}

QScriptValue RenderEngine::CallFunction(QScriptValue thisObject, QScriptValue function, QList<QScriptValue> arguments)
{
    if (!thisObject.isValid() || wrapsDeletedObject(thisObject))
        return QScriptValue();
    return CallFunctionOfLive(thisObject, function, arguments);
}

QScriptValue RenderEngine::CallFunctionOfLive(const QScriptValue &thisObject, const QScriptValue &function,
                                              const QList<QScriptValue> &arguments)
{
    // Callers answer for thisObject being alive, as RaiseEvent does with its own check. The
    // function is tested here because registerEventHandler accepts any valid value.
    if (!function.isFunction())
        return QScriptValue();
    return callReported(scriptEngine, function, thisObject, arguments);
}

QScriptValue RenderEngine::GetVariable(QString name)
{
    return evaluateWithThis(scriptEngine, scriptEngine.globalObject(), name);
}

QScriptValue RenderEngine::GetVariable(KlObject *object, QString name)
{
    if (!object)
        return QScriptValue();
    return evaluateWithThis(scriptEngine, object->scriptHandle(), name);
}

void RenderEngine::SetVariable(QString name, QScriptValue value)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        scriptEngine.globalObject().setProperty(name, value);
        return;
    }
    QScriptValue owner = evaluateWithThis(scriptEngine, scriptEngine.globalObject(), name.left(dot));
    if (owner.isValid())
        owner.setProperty(name.mid(dot + 1), value);
}

void RenderEngine::SetVariable(KlObject *object, QString name, QScriptValue value)
{
    if (!object)
        return;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        object->scriptHandle().setProperty(name, value);
        return;
    }
    // With size.width the owner is what size evaluates to, looked up on the object first, and
    // width is set on it.
    QScriptValue owner = evaluateWithThis(scriptEngine, object->scriptHandle(), name.left(dot));
    if (owner.isValid())
        owner.setProperty(name.mid(dot + 1), value);
}

QScriptValue RenderEngine::CreateClass(QString name, QObject *object, QScriptValue::PropertyFlags flags,
                                       QScriptEngine::ValueOwnership ownership)
{
    // Published objects belong to their host; scripts must not delete them.
    const QScriptValue wrapper = scriptEngine.newQObject(object, ownership, QScriptEngine::ExcludeDeleteLater);
    // The flags apply to the global property, not to the members of the object; ownership decides
    // whether the engine may delete the object.
    scriptEngine.globalObject().setProperty(name, wrapper, flags);
    return wrapper;
}
