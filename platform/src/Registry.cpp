#include "Registry.h"

#include "DeviceRoot.h"
#include "KernelObjects.h"
#include "WideText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct KplRegistryKey {
    std::string folder;
};

namespace {

// The predefined roots are plain numbers cast to a handle type, so they are told apart by value. A
// null result means the handle is null or a real KplRegistryKey.
const char *rootName(HKEY root)
{
    switch (uintptr_t(root)) {
    case 0x80000000u:
        return "HKEY_CLASSES_ROOT";
    case 0x80000001u:
        return "HKEY_CURRENT_USER";
    case 0x80000002u:
        return "HKEY_LOCAL_MACHINE";
    case 0x80000003u:
        return "HKEY_USERS";
    default:
        return nullptr;
    }
}

std::string folderOf(HKEY key)
{
    // The root test comes first, because reading key->folder through one of the constants would
    // touch an invalid address. A null key gives an empty string, which callers turn into
    // ERROR_INVALID_HANDLE.
    if (const char *name = rootName(key))
        return DeviceRoot::file("registry/") + name;
    return key ? key->folder : std::string();
}

bool isFolder(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Shared by open and create. The caller owns the returned handle and releases it with RegCloseKey,
// even when an empty subKey makes it point at a root's own folder.
LONG openKey(HKEY root, LPCWSTR subKey, HKEY *key, bool create, DWORD *disposition)
{
    if (!key)
        return ERROR_INVALID_PARAMETER;
    *key = nullptr;
    const std::string folder = Registry::keyFolder(root, subKey);
    if (folder.empty())
        return ERROR_INVALID_HANDLE;
    // Sampled before makePath, since afterwards the folder exists either way and the disposition
    // could not be told.
    const bool existed = isFolder(folder);
    if (!existed && (!create || !DeviceRoot::makePath(folder)))
        return create ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND;
    if (disposition)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *key = new KplRegistryKey{folder};
    return ERROR_SUCCESS;
}

// Reads count bytes; false when the file ends first.
bool readFully(int fd, void *buffer, size_t count)
{
    auto *at = static_cast<char *>(buffer);
    while (count) {
        // read may return fewer bytes than asked for, so the loop goes on from where it stopped.
        // An interrupted call is repeated, and zero means the end of the file.
        const ssize_t got = read(fd, at, count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        count -= size_t(got);
    }
    return true;
}

// Answers a query from an open value file. The data is read only when the
// caller's buffer takes all of it.
LONG queryValueFile(int fd, DWORD *type, BYTE *data, DWORD *size)
{
    struct stat info;
    DWORD storedType = REG_NONE;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < off_t(sizeof(DWORD))
        || info.st_size - off_t(sizeof(DWORD)) > off_t(Registry::kValueLimit)
        || !readFully(fd, &storedType, sizeof storedType))
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = storedType;
    if (!size)
        return ERROR_SUCCESS;
    const DWORD stored = DWORD(info.st_size - off_t(sizeof(DWORD)));
    const DWORD capacity = *size;
    *size = stored;
    if (!data)
        return ERROR_SUCCESS;
    if (capacity < stored)
        return ERROR_MORE_DATA;
    return readFully(fd, data, size_t(stored)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

} // namespace

namespace Registry {

// The root may also be an open key, which makes subKey relative to it. Names are lowered, so
// spellings differing only in ASCII case share a folder, and empty components are skipped:
// "Software\\App\" and "software\app" give the same path. A null or empty subKey yields the root's
// folder itself.
std::string keyFolder(HKEY root, LPCWSTR subKey)
{
    std::string folder = folderOf(root);
    if (folder.empty())
        return folder;
    const std::string path = WideText::toUtf8(subKey);
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = WideText::asciiLower(path.substr(start, end - start));
        if (!component.empty()) {
            // Value files begin with "=", keys never do.
            if (component[0] == '=')
                component.replace(0, 1, "%3D");
            folder += "/" + fileNameFor(component);
        }
        start = end + 1;
    }
    return folder;
}

// A null name is treated as an empty one. Reading, writing, deleting and watching a value all go
// through this function, so they agree on the file.
std::string valueFileName(LPCWSTR valueName)
{
    return "=" + fileNameFor(WideText::asciiLower(WideText::toUtf8(valueName)));
}

bool readValue(const std::string &path, DWORD &type, std::string &data)
{
    std::string contents;
    if (!DeviceRoot::readFile(path, contents, sizeof(DWORD) + kValueLimit) || contents.size() < sizeof(DWORD))
        return false;
    std::memcpy(&type, contents.data(), sizeof(DWORD));
    data = contents.substr(sizeof(DWORD));
    return true;
}
}

extern "C" LONG RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD, REGSAM, HKEY *key)
{
    return openKey(root, subKey, key, false, nullptr);
}

extern "C" LONG RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                                HKEY *key, DWORD *disposition)
{
    return openKey(root, subKey, key, true, disposition);
}

extern "C" LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD *, DWORD *type, BYTE *data, DWORD *size)
{
    const std::string folder = folderOf(key);
    if (folder.empty())
        return ERROR_INVALID_HANDLE;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    // Values are replaced by a rename: the open file stays whole and unchanged.
    // Nothing else is a value; the open must not wait on a FIFO.
    const int fd = open((folder + "/" + Registry::valueFileName(valueName)).c_str(),
                        O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return ERROR_FILE_NOT_FOUND;
    const LONG result = queryValueFile(fd, type, data, size);
    close(fd);
    return result;
}

extern "C" LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE *data, DWORD size)
{
    const std::string folder = folderOf(key);
    if (folder.empty())
        return ERROR_INVALID_HANDLE;
    if ((!data && size) || size > Registry::kValueLimit)
        return ERROR_INVALID_PARAMETER;
    if (!DeviceRoot::makePath(folder))
        return ERROR_INVALID_PARAMETER;
    std::string contents(reinterpret_cast<const char *>(&type), sizeof type);
    if (data)
        contents.append(reinterpret_cast<const char *>(data), size);
    return DeviceRoot::writeFileAtomically(folder + "/" + Registry::valueFileName(valueName), contents)
        ? ERROR_SUCCESS
        : ERROR_INVALID_PARAMETER;
}

extern "C" LONG RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    const std::string folder = folderOf(key);
    if (folder.empty())
        return ERROR_INVALID_HANDLE;
    return unlink((folder + "/" + Registry::valueFileName(valueName)).c_str()) == 0 ? ERROR_SUCCESS
                                                                                     : ERROR_FILE_NOT_FOUND;
}

extern "C" LONG RegCloseKey(HKEY key)
{
    // Roots were not allocated here, so closing one succeeds without freeing anything.
    if (rootName(key))
        return ERROR_SUCCESS;
    if (!key)
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}
