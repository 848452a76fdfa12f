/*
 * Switches sounds and haptic feedback. preloadedSounds remembers requested sound files even while
 * sounds are off, and setPlaySounds loads or releases the listed files when the switch changes.
 */
#include "RenderEngine.h"

#include "Vibrator.h"

namespace {

bool isAbsolutePath(const QString &path)
{
    return path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/'));
}

} // namespace

bool RenderEngine::playSounds()
{
    return soundsOn;
}

void RenderEngine::setPlaySounds(bool on)
{
    if (on == soundsOn)
        return;
    if (on) {
        cacheSounds();
    } else {
        for (QString key : qAsConst(preloadedSounds))
            resourceManager.RemoveSound(key);
    }
    soundsOn = on;
}

void RenderEngine::cacheSound(QString path)
{
    if (!isAbsolutePath(path))
        path = getAppPath() + path;
    path = path.toLower();
    // The path is completed and lowered first, so Sounds/Tap.wav and sounds/tap.wav share one
    // entry.
    if (preloadedSounds.contains(path))
        return;
    if (soundsOn)
        resourceManager.GetSound(path);
    preloadedSounds.append(path);
}

void RenderEngine::cacheSounds()
{
    if (preloadedSounds.isEmpty()) {
        QString click = QStringLiteral("sounds/click.wav");
        if (soundsOn)
            resourceManager.GetSound(click);
        preloadedSounds.append(click);
        return;
    }
    for (QString key : qAsConst(preloadedSounds))
        resourceManager.GetSound(key);
}

void RenderEngine::vibrate(int ms)
{
    // -1 selects the configured hapticFeedbackMs. Unload leaves vibrator null, and the call then
    // does nothing.
    if (vibrator)
        vibrator->vibrate(ms == -1 ? hapticFeedbackMs : ms);
}

bool RenderEngine::getHapticOnClick()
{
    return hapticOnClick;
}

void RenderEngine::setHapticOnClick(bool on)
{
    hapticOnClick = on;
}
