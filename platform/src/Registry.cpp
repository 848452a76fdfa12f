#include "Registry.h"

#include "DeviceRoot.h"
#include "KernelObjects.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

struct KplRegistryKey {
    std::string folder;
};

namespace {

std::string lowerCase(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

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
    if (const char *name = rootName(key))
        return DeviceRoot::file("registry/") + name;
    return key ? key->folder : std::string();
}

bool isFolder(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

LONG openKey(HKEY root, LPCWSTR subKey, HKEY *key, bool create, DWORD *disposition)
{
    if (!key)
        return ERROR_INVALID_PARAMETER;
    *key = nullptr;
    const std::string folder = Registry::keyFolder(root, subKey);
    if (folder.empty())
        return ERROR_INVALID_HANDLE;
    const bool existed = isFolder(folder);
    if (!existed && (!create || !DeviceRoot::makePath(folder)))
        return create ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND;
    if (disposition)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *key = new KplRegistryKey{folder};
    return ERROR_SUCCESS;
}

} // namespace

namespace Registry {

std::string keyFolder(HKEY root, LPCWSTR subKey)
{
    std::string folder = folderOf(root);
    if (folder.empty())
        return folder;
    const std::string path = utf8(subKey);
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = lowerCase(path.substr(start, end - start));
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

std::string valueFileName(LPCWSTR valueName)
{
    return "=" + fileNameFor(lowerCase(utf8(valueName)));
}

bool readValue(const std::string &path, DWORD &type, std::string &data)
{
    std::string contents;
    if (!DeviceRoot::readFile(path, contents) || contents.size() < sizeof(DWORD))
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
    DWORD storedType = REG_NONE;
    std::string stored;
    if (!Registry::readValue(folder + "/" + Registry::valueFileName(valueName), storedType, stored))
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = storedType;
    if (!size)
        return ERROR_SUCCESS;
    const DWORD needed = DWORD(stored.size());
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data)
        std::memcpy(data, stored.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

extern "C" LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE *data, DWORD size)
{
    const std::string folder = folderOf(key);
    if (folder.empty())
        return ERROR_INVALID_HANDLE;
    if (!data && size)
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
    if (rootName(key))
        return ERROR_SUCCESS;
    if (!key)
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}
