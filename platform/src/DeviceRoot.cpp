/*
 * Locates the device's shared folder and does the file work in it. folder(), file() and
 * ownFolder() build on path(), which settles the root once per process, and makePath() creates the
 * folders that are absent. Writing and reading fit together: a new value is swapped in by rename,
 * and a reader gets either the complete file or false with an empty string.
 */
#include "DeviceRoot.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DeviceRoot {

const std::string &path()
{
    // The first call fixes the root for the life of the process, so later changes to the
    // environment have no effect. An empty variable counts as unset.
    static const std::string root = [] {
        const char *named = std::getenv("KELVANE_DEVICE_ROOT");
        std::string folder;
        if (named && *named) {
            folder = named;
        } else {
            const char *runtime = std::getenv("XDG_RUNTIME_DIR");
            folder = std::string(runtime && *runtime ? runtime : "/tmp") + "/kelvane-device";
        }
        makePath(folder);
        return folder;
    }();
    return root;
}

bool makePath(const std::string &folder)
{
    if (folder.empty())
        return false;
    // Starting at 1 skips a leading slash, and each later slash or the end closes a prefix: /run/x
    // makes /run, then /run/x. A part that exists already is no failure.
    for (std::string::size_type at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string folder(const std::string &name)
{
    const std::string result = path() + "/" + name;
    makePath(result);
    return result;
}

std::string file(const std::string &name)
{
    return path() + "/" + name;
}

std::string ownFolder(const std::string &name, const std::string &systemFolder)
{
    const std::string own = file(name);
    struct stat info;
    return stat(own.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? own : systemFolder;
}

bool writeFileAtomically(const std::string &target, const std::string &data)
{
    // Beside the target, the temporary file is in the same folder, so the rename can replace the
    // target in one step.
    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return false;
    const char *at = data.data();
    std::string::size_type left = data.size();
    while (left > 0) {
        const ssize_t written = write(fd, at, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        at += written;
        left -= std::string::size_type(written);
    }
    close(fd);
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool readFile(const std::string &source, std::string &data, size_t limit)
{
    data.clear();
    // Not blocking: a FIFO would hold the open until a writer comes.
    const int fd = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool complete = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // One byte past the limit tells a file that is too long.
    std::string contents;
    char buffer[4096];
    while (complete) {
        // With a limit of 4096, a full first read takes 4096 bytes and the next asks for 1: end of
        // file there accepts the file, while one more byte makes 4097 and rejects it.
        const size_t wanted = std::min(sizeof buffer, limit + 1 - contents.size());
        const ssize_t got = ::read(fd, buffer, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        contents.append(buffer, size_t(got));
        complete = contents.size() <= limit;
    }
    close(fd);
    if (complete)
        data.swap(contents);
    return complete;
}
}
