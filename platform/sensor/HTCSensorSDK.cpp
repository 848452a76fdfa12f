// The stand-in for the phone maker's G-sensor library: the tilt sensor is a
// Linux IIO accelerometer, read anew from its sysfs files at every request.
#include "DeviceRoot.h"
#include "HTCSensorSDK.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <dirent.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const double kStandardGravity = 9.80665; // m/s² to the g
const char *const kAxes[] = {"x", "y", "z"};

std::mutex lock;
// Guarded by lock together with the map of open handles. Zero means nothing has been handed out
// yet, and it is never issued, since a null handle tells the caller that opening failed.
uintptr_t lastHandle = 0;

// Open handles and the device folder each reads.
std::map<uintptr_t, std::string> &openSensors()
{
    // Allocated once and never deleted, so a call made while static objects are being destroyed at
    // exit still finds a live map.
    static auto *sensors = new std::map<uintptr_t, std::string>;
    return *sensors;
}

bool exists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string axisFile(const std::string &device, const std::string &axis, const std::string &attribute)
{
    // Axis "x" with "raw" gives in_accel_x_raw; an empty axis with "scale" gives in_accel_scale,
    // the file shared by all axes.
    return device + "/in_accel_" + (axis.empty() ? attribute : axis + "_" + attribute);
}

bool isAccelerometer(const std::string &device)
{
    for (const char *axis : kAxes) {
        if (!exists(axisFile(device, axis, "raw")))
            return false;
    }
    return true;
}

// The first device folder, in sorted order, with all three axes.
std::string firstAccelerometer()
{
    const std::string folder = DeviceRoot::ownFolder("iio", "/sys/bus/iio/devices");
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return std::string();
    while (dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order, so sorting makes the choice repeatable. The order is by bytes: a
    // name ending in 10 comes before one ending in 2.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        if (isAccelerometer(folder + "/" + name))
            return folder + "/" + name;
    }
    return std::string();
}

// A sysfs value is one number with white space around it; it is read in
// the C form whatever the locale.
bool readNumber(const std::string &path, double &value)
{
    std::string text;
    if (!DeviceRoot::readFile(path, text))
        return false;
    const char *begin = text.data();
    const char *end = begin + text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    const std::from_chars_result parsed = std::from_chars(begin, end, value);
    // The whole trimmed text must be the number, so "12 mg" and an empty file fail. from_chars
    // also accepts "inf" and "nan", which the last test refuses.
    return parsed.ec == std::errc() && parsed.ptr == end && std::isfinite(value);
}

// The axis's own attribute, else the one all axes share, else the default.
bool readAttribute(const std::string &device, const char *axis, const char *attribute, double otherwise,
                   double &value)
{
    for (const std::string &file : {axisFile(device, axis, attribute), axisFile(device, "", attribute)}) {
        // A file that exists but cannot be read or parsed fails the reading; it does not fall
        // through to the shared file or the default.
        if (exists(file))
            return readNumber(file, value);
    }
    value = otherwise;
    return true;
}

bool readAxis(const std::string &device, const char *axis, int16_t &milliG)
{
    double raw = 0;
    double scale = 1;
    double offset = 0;
    if (!readNumber(axisFile(device, axis, "raw"), raw) || !readAttribute(device, axis, "scale", 1.0, scale)
        || !readAttribute(device, axis, "offset", 0.0, offset))
        return false;
    // Raw plus offset, times scale, is taken as m/s², then turned into thousandths of a g: raw
    // 1000, offset 0 and scale 0.00980665 give 9.80665, stored as 1000.
    const double value = std::round((raw + offset) * scale / kStandardGravity * 1000.0);
    // Finite inputs can still overflow in the product. This test must precede the cast, because
    // clamp lets a NaN through and converting one to an integer is undefined.
    if (!std::isfinite(value))
        return false;
    milliG = int16_t(std::clamp(value, -32768.0, 32767.0));
    return true;
}

} // namespace

extern "C" HANDLE HTCSensorOpen(int sensor)
{
    if (sensor != HTC_SENSOR_TILT)
        return nullptr;
    const std::string device = firstAccelerometer();
    if (device.empty())
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    // Skips zero after a wrap-around and any number still in use, so two open sensors never share
    // a handle.
    do {
        ++lastHandle;
    } while (!lastHandle || openSensors().count(lastHandle));
    openSensors()[lastHandle] = device;
    return reinterpret_cast<HANDLE>(lastHandle);
}

extern "C" DWORD HTCSensorClose(HANDLE sensor)
{
    std::lock_guard<std::mutex> guard(lock);
    // Erase reports how many entries went, so an unknown or already closed handle yields FALSE.
    return openSensors().erase(reinterpret_cast<uintptr_t>(sensor)) ? TRUE : FALSE;
}

extern "C" DWORD HTCSensorGetDataOutput(HANDLE sensor, HTCSensorRecord *record)
{
    if (!record)
        return FALSE;
    *record = HTCSensorRecord();
    // The folder is copied out under the lock, so the slower file reads run without it and a
    // simultaneous close cannot take the string away.
    std::string device;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = openSensors().find(reinterpret_cast<uintptr_t>(sensor));
        if (it == openSensors().end())
            return FALSE;
        device = it->second;
    }
    // The axes are gathered here first: if y fails after x succeeded, the caller's record stays
    // all zero instead of half filled.
    HTCSensorRecord reading = HTCSensorRecord();
    if (!readAxis(device, "x", reading.tiltX) || !readAxis(device, "y", reading.tiltY)
        || !readAxis(device, "z", reading.tiltZ))
        return FALSE;
    *record = reading;
    return TRUE;
}
