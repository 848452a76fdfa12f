/*
 * Plays one sound file, asynchronously through a handle that is opened once and kept, or
 * synchronously straight from the path.
 */
#include "Sound.h"

#include "PlatformPath.h"

#include <ShellLib.h>

#include <QDir>
#include <QFileInfo>

namespace {

// The pointer borrows the string's buffer; a temporary passed in lasts until the enclosing call
// returns.
LPCWSTR wide(const QString &text)
{
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

} // namespace

Sound::Sound(QString path, bool preload)
    : handle(nullptr)
    , started(false)
{
    // A missing file leaves the path empty, which isNull reports.
    if (QFileInfo::exists(PlatformPath::resolve(path)))
        this->path = QDir::toNativeSeparators(path);
    if (preload)
        open();
}

Sound::~Sound()
{
    if (handle)
        SndClose(handle);
}

void Sound::open()
{
    const QString file = PlatformPath::resolve(path);
    HSOUND opened = nullptr;
    if (SndOpen(wide(file), &opened) < 0)
        opened = nullptr;
    handle = opened;
}

void Sound::playAsync()
{
    if (!handle) {
        open();
        started = false;
        if (!handle)
            return;
    }
    started = SndPlayAsync(handle, 0) >= 0;
}

void Sound::play()
{
    SndPlaySync(wide(PlatformPath::resolve(path)), 0);
}

bool Sound::isNull()
{
    return path.isEmpty();
}
