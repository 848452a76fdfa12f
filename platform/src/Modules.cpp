/*
 * Gives out numeric module handles for libraries opened with dlopen and keeps the pairs in one
 * table under a mutex. Loading picks the library file through a fixed search order, then registers
 * it; symbol lookup and freeing start from the table. A library that is loaded again gets the
 * handle it already has.
 */
#include "DeviceRoot.h"
#include "KernelObjects.h"
#include "Modules.h"
#include "PathRules.h"
#include "WideText.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex lock;
std::map<HMODULE, void *> &modules()
{
    // The table is never deleted, so code that runs during static destruction at exit can still
    // use it.
    static auto *table = new std::map<HMODULE, void *>;
    return *table;
}
HMODULE lastModule = 0;

std::string programFolder()
{
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    const std::string program(path, size_t(length));
    return program.substr(0, program.rfind('/'));
}

void *open(const std::string &name)
{
    // A name with a separator is a path and skips the folder search.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return dlopen(PathRules::resolve(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    // A device root's own "lib" folder is the only place looked in: tests
    // choose there which library a program finds, or that it finds none.
    const std::string own = DeviceRoot::ownFolder("lib", std::string());
    if (!own.empty()) {
        const std::string inOwn = PathRules::resolve(own + "/" + name);
        return access(inOwn.c_str(), R_OK) == 0 ? dlopen(inOwn.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    }
    const std::string beside = PathRules::resolve(programFolder() + "/" + name);
    // A library beside the program wins over the loader's own search, which is the fallback when
    // there is none or it does not open.
    if (access(beside.c_str(), R_OK) == 0) {
        if (void *handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
    }
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

extern "C" HMODULE LoadLibraryW(LPCWSTR name)
{
    if (!name || !*name) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    void *handle = open(WideText::toUtf8(name));
    if (!handle) {
        setLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // The lock is taken after dlopen, so that a library's initializers may call these functions
    // without a deadlock.
    std::lock_guard<std::mutex> guard(lock);
    for (const auto &entry : modules()) {
        if (entry.second == handle) {
            dlclose(handle); // the loader counts references itself
            return entry.first;
        }
    }
    // Zero means failure to the caller, so the counter steps over it when it wraps, and over
    // numbers still in the table.
    do {
        ++lastModule;
    } while (!lastModule || modules().count(lastModule));
    modules()[lastModule] = handle;
    return lastModule;
}

extern "C" FARPROC GetProcAddressW(HMODULE module, LPCWSTR name)
{
    std::lock_guard<std::mutex> guard(lock);
    auto it = modules().find(module);
    if (it == modules().end() || !name) {
        setLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void *symbol = dlsym(it->second, WideText::toUtf8(name).c_str());
    if (!symbol)
        setLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

extern "C" BOOL FreeLibrary(HMODULE module)
{
    void *handle = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = modules().find(module);
        if (it == modules().end()) {
            setLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The entry leaves the table under the lock, but dlclose waits until the lock is released,
        // since it can run the library's finalizers.
        handle = it->second;
        modules().erase(it);
    }
    dlclose(handle);
    return TRUE;
}

extern "C" BOOL DisableThreadLibraryCalls(HMODULE)
{
    return TRUE;
}

extern "C" HRESULT CoInitializeEx(LPVOID, DWORD)
{
    return S_OK;
}
