#ifndef KELVANE_SOUND_H
#define KELVANE_SOUND_H

#include "KelvaneExport.h"

#include <QString>

// One sound file, opened, played and closed through the shell's sound services.
class KELVANE_EXPORT Sound
{
public:
    Sound(QString path, bool preload);
    ~Sound();

    // Each Sound closes its own handle, so a copy would close it twice.
    Sound(const Sound &) = delete;
    Sound &operator=(const Sound &) = delete;

    void playAsync();
    void play();
    bool isNull();

    QString path;
    void *handle;
    bool started;

private:
    void open();
};

#endif
