/*
 * Passes power notifications between programs through files in a shared folder. A request writes a
 * file with the wanted flags and the name of the caller's queue; a broadcast reads these files and
 * posts its record to the queues whose flags match. Sender and receivers need no other link, so
 * they can be separate processes. A registration left behind by an ended program is cleared by a
 * broadcast that tries to reach it.
 */
#include "DeviceRoot.h"
#include "KernelObjects.h"
#include "MsgQueues.h"
#include "Pm.h"
#include "WinBase.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <mqueue.h>
#include <unistd.h>
#include <vector>

// Each registration is a file in the device root's "power" folder that
// names the queue and the messages it wants.

namespace {

// The handle given to the caller is a plain pointer to this and is not in the KernelObject table,
// so StopPowerNotifications must release it, and only once.
struct Registration {
    std::string file;
};

std::string powerFolder()
{
    return DeviceRoot::folder("power");
}

} // namespace

extern "C" HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags)
{
    const std::string name = MsgQueues::nameOf(queue);
    if (name.empty()) {
        setLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    static std::atomic<unsigned> counter{0};
    // The process id and the counter keep the files of different programs apart: the second
    // registration of process 412 is "412-2".
    auto *registration = new Registration{powerFolder() + "/" + std::to_string(getpid()) + "-"
                                          + std::to_string(++counter)};
    if (!DeviceRoot::writeFileAtomically(registration->file, std::to_string(flags) + " " + name + "\n")) {
        delete registration;
        setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return registration;
}

extern "C" DWORD StopPowerNotifications(HANDLE notification)
{
    auto *registration = static_cast<Registration *>(notification);
    if (!registration)
        return ERROR_INVALID_PARAMETER;
    // The path lives in the registration, so the file goes before the object is freed.
    unlink(registration->file.c_str());
    delete registration;
    return ERROR_SUCCESS;
}

namespace PowerManager {

int broadcast(DWORD message, DWORD flags, const std::u16string &stateName)
{
    std::vector<char> record(sizeof(POWER_BROADCAST) + stateName.size() * sizeof(WCHAR));
    auto *power = reinterpret_cast<POWER_BROADCAST *>(record.data());
    power->Message = message;
    power->Flags = flags;
    // The length is in bytes and leaves out the terminating zero.
    power->Length = DWORD(stateName.size() * sizeof(WCHAR));
    std::copy(stateName.begin(), stateName.end(), power->SystemPowerState);
    power->SystemPowerState[stateName.size()] = 0;

    const std::string folder = powerFolder();
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    int reached = 0;
    while (dirent *entry = readdir(dir)) {
        // Besides hidden files this skips "." and "..".
        if (entry->d_name[0] == '.')
            continue;
        const std::string file = folder + "/" + entry->d_name;
        std::string text;
        if (!DeviceRoot::readFile(file, text))
            continue;
        char *rest = nullptr;
        // strtoul leaves rest behind the number. From "3 /queue\n" come the flags 3 and, after
        // trimming, the name "/queue"; a message of 2 is then wanted, one of 4 is not.
        const DWORD wanted = DWORD(std::strtoul(text.c_str(), &rest, 10));
        std::string name = rest ? std::string(rest) : std::string();
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of("\n ") + 1);
        if (!(wanted & message))
            continue;
        // A full queue fails here too, but with another error, so its registration stays for the
        // next broadcast.
        if (MsgQueues::post(name, record.data(), record.size()))
            ++reached;
        else if (errno == ENOENT)
            unlink(file.c_str()); // the queue is gone with its program
    }
    closedir(dir);
    return reached;
}
}
