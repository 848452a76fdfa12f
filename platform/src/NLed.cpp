/*
 * Answers LED queries and switches LEDs through the brightness files of an LED folder. A caller's
 * LED number becomes a folder path in ledPath, which both the support query and the setting go
 * through. The list of names is read again at each call and nothing is cached, so numbers can
 * shift when an LED appears or goes away.
 */
#include "DeviceRoot.h"
#include "NLed.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

// The LEDs are the folders of an LED class folder (the kernel's, or the
// device root's "leds" folder when it has one), indexed by sorted name.
// The one named "vibrator" is the vibration motor.

namespace {

std::string ledFolder()
{
    return DeviceRoot::ownFolder("leds", "/sys/class/leds");
}

std::vector<std::string> ledNames(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Only an entry with a brightness file takes a number. stat follows symbolic links, which
        // is what the entries of the kernel's folder are.
        struct stat info;
        if (stat((folder + "/" + name + "/brightness").c_str(), &info) == 0)
            names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order; sorting gives an LED the same number at each call as long as the
    // set is unchanged.
    std::sort(names.begin(), names.end());
    return names;
}

bool ledPath(UINT index, std::string &path)
{
    const std::string folder = ledFolder();
    const std::vector<std::string> names = ledNames(folder);
    // With "green" and "vibrator" in the folder, 1 gives the path of "vibrator" and 2 fails.
    if (index >= names.size())
        return false;
    path = folder + "/" + names[index];
    return true;
}

bool isVibrator(const std::string &path)
{
    return path.substr(path.rfind('/') + 1) == "vibrator";
}

std::string onBrightness(const std::string &path)
{
    std::string text;
    // Full brightness differs from one LED to another. A maximum of "255" is returned as "255"; a
    // missing, zero or unreadable one gives "1".
    if (DeviceRoot::readFile(path + "/max_brightness", text)) {
        const long maximum = std::strtol(text.c_str(), nullptr, 10);
        if (maximum > 0)
            return std::to_string(maximum);
    }
    return "1";
}

bool writeBrightness(const std::string &path, const std::string &value)
{
    FILE *file = std::fopen((path + "/brightness").c_str(), "w");
    if (!file)
        return false;
    // The text is buffered, so a driver's refusal may show up only in fclose. That call stands
    // first in the condition below so that the file is closed even when fputs failed.
    const bool written = std::fputs((value + "\n").c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" BOOL NLedGetDeviceInfo(UINT infoId, void *info)
{
    if (!info)
        return FALSE;
    switch (infoId) {
    case NLED_COUNT_INFO_ID:
        static_cast<NLED_COUNT_INFO *>(info)->cLeds = UINT(ledNames(ledFolder()).size());
        return TRUE;
    case NLED_SUPPORTS_INFO_ID: {
        auto *supports = static_cast<NLED_SUPPORTS_INFO *>(info);
        std::string path;
        // LedNum is input that the caller sets before the call; the other fields are filled in
        // here.
        if (!ledPath(supports->LedNum, path))
            return FALSE;
        // A motor has no blink cycle; the driver marks it with -1.
        supports->lCycleAdjust = isVibrator(path) ? -1 : 1000;
        supports->fAdjustTotalCycleTime = FALSE;
        supports->fAdjustOnTime = FALSE;
        supports->fAdjustOffTime = FALSE;
        supports->fMetaCycleOn = FALSE;
        supports->fMetaCycleOff = FALSE;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

extern "C" BOOL NLedSetDevice(UINT infoId, void *info)
{
    // The id is checked before the cast, as it alone tells what the untyped pointer leads to.
    if (infoId != NLED_SETTINGS_INFO_ID || !info)
        return FALSE;
    const auto *settings = static_cast<const NLED_SETTINGS_INFO *>(info);
    std::string path;
    if (!ledPath(settings->LedNum, path))
        return FALSE;
    // Any value of OffOnBlink other than zero writes the full brightness.
    return writeBrightness(path, settings->OffOnBlink ? onBrightness(path) : std::string("0")) ? TRUE : FALSE;
}
