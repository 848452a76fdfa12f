#include "DeviceRoot.h"
#include "KernelObjects.h"
#include "PathRules.h"
#include "ShellLib.h"
#include "TlHelp32.h"
#include "WideText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel holds a program's arguments and environment together to 6 MiB.
const size_t kEnvironmentLimit = 8 << 20;
// A status lists, among others, CPU and memory-node masks that grow with the machine.
const size_t kStatusLimit = 64 << 10;

struct ProcessInfo {
    DWORD id;
    DWORD parent;
    DWORD threads;
    std::string name;
};

// The list is filled once at creation and does not follow later starts and exits. The descriptor
// of -1 says there is nothing to poll.
class Snapshot : public KernelObject
{
public:
    int descriptor() const override { return -1; }

    std::vector<ProcessInfo> processes;
    // Index of the process that the next step returns; Process32First sets it back to 0.
    size_t next = 0;
};

std::string ownDeviceRoot()
{
    // An unset variable gives the same empty string that deviceRootOf returns for a process
    // without one, so two such processes count as the same device.
    const char *root = std::getenv("KELVANE_DEVICE_ROOT");
    return root ? root : "";
}

std::string deviceRootOf(const std::string &pid)
{
    std::string environment;
    if (!DeviceRoot::readFile("/proc/" + pid + "/environ", environment, kEnvironmentLimit))
        return std::string();
    const std::string key = "KELVANE_DEVICE_ROOT=";
    size_t at = 0;
    while (at < environment.size()) {
        const size_t end = environment.find('\0', at);
        const std::string entry = environment.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (entry.compare(0, key.size(), key) == 0)
            return entry.substr(key.size());
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return std::string();
}

bool readProcess(const std::string &pid, ProcessInfo &info)
{
    std::string stat;
    if (!DeviceRoot::readFile("/proc/" + pid + "/stat", stat))
        return false;
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return false;
    const char state = stat[close + 2];
    if (state == 'Z' || state == 'X')
        return false;
    info.id = DWORD(std::strtoul(pid.c_str(), nullptr, 10));
    char *rest = nullptr;
    info.parent = DWORD(std::strtoul(stat.c_str() + close + 4, &rest, 10));
    std::string status;
    info.threads = 1;
    if (DeviceRoot::readFile("/proc/" + pid + "/status", status, kStatusLimit)) {
        const size_t at = status.find("Threads:");
        if (at != std::string::npos)
            info.threads = DWORD(std::strtoul(status.c_str() + at + 8, nullptr, 10));
    }
    char exe[4096];
    const ssize_t length = readlink(("/proc/" + pid + "/exe").c_str(), exe, sizeof exe - 1);
    if (length > 0) {
        std::string path(exe, size_t(length));
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        info.name = path.substr(path.rfind('/') + 1);
    } else {
        info.name = stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
    }
    return true;
}

void fill(const ProcessInfo &info, PROCESSENTRY32W *entry)
{
    // The size is the caller's and has to survive the clearing.
    const DWORD size = entry->dwSize;
    std::memset(entry, 0, sizeof *entry);
    entry->dwSize = size;
    entry->th32ProcessID = info.id;
    entry->th32ParentProcessID = info.parent;
    entry->cntThreads = info.threads;
    // One character less than the array holds, so the zero left by memset still ends the name.
    const std::u16string name = WideText::fromUtf8(info.name).substr(0, MAX_PATH - 1);
    std::copy(name.begin(), name.end(), entry->szExeFile);
}

BOOL step(HANDLE handle, PROCESSENTRY32W *entry, bool first)
{
    auto *snapshot = dynamic_cast<Snapshot *>(KernelObject::find(handle));
    if (!snapshot || !entry || entry->dwSize < sizeof(PROCESSENTRY32W)) {
        setLastError(snapshot ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (first)
        snapshot->next = 0;
    // At the end the position stays put, so further calls keep failing until Process32First starts
    // over.
    if (snapshot->next >= snapshot->processes.size()) {
        setLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    fill(snapshot->processes[snapshot->next++], entry);
    return TRUE;
}

// Splits a command line: blanks separate, double quotes group.
std::vector<std::string> splitArguments(const std::string &line)
{
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    // Tells an empty quoted argument from no argument. The line a "b c" "" gives three arguments,
    // the last one empty, while a run of blanks adds none.
    bool any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any)
                arguments.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        arguments.push_back(current);
    return arguments;
}

} // namespace

extern "C" HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD)
{
    if (!(flags & TH32CS_SNAPPROCESS)) {
        setLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    auto *snapshot = new Snapshot;
    const std::string root = ownDeviceRoot();
    if (DIR *proc = opendir("/proc")) {
        while (dirent *entry = readdir(proc)) {
            const std::string pid = entry->d_name;
            if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit))
                continue;
            ProcessInfo info;
            // Reading the environment comes first, so a process of another device costs no further
            // reads.
            if (deviceRootOf(pid) == root && readProcess(pid, info))
                snapshot->processes.push_back(info);
        }
        closedir(proc);
    }
    return KernelObject::add(snapshot);
}

extern "C" BOOL Process32First(HANDLE snapshot, PROCESSENTRY32W *entry)
{
    return step(snapshot, entry, true);
}

extern "C" BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32W *entry)
{
    return step(snapshot, entry, false);
}

extern "C" BOOL CloseToolhelp32Snapshot(HANDLE snapshot)
{
    if (!dynamic_cast<Snapshot *>(KernelObject::find(snapshot)))
        return FALSE;
    return CloseHandle(snapshot);
}

namespace {

bool acceptsRequest(const SHELLEXECUTEINFO *info)
{
    if (!info || info->cbSize < sizeof(SHELLEXECUTEINFO) || !info->lpFile) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string verb = WideText::toUtf8(info->lpVerb);
    if (!verb.empty() && verb != "open") {
        setLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    return true;
}

// What ShellExecuteEx starts. The vectors point into the strings and are
// built before the fork: the child of a threaded process may not allocate.
struct Launch {
    std::string file;
    std::string directory;
    std::vector<std::string> arguments;
    std::string rootEntry;
    // Filled by buildVectors. Changing or moving the arguments or rootEntry after that would leave
    // these pointers dangling.
    std::vector<char *> argv;
    std::vector<char *> envp;
};

// The program's argument vector, and the caller's environment with this
// device root.
void buildVectors(Launch &launch)
{
    for (std::string &argument : launch.arguments)
        launch.argv.push_back(&argument[0]);
    // execve finds the end of each vector by its null pointer.
    launch.argv.push_back(nullptr);
    launch.rootEntry = "KELVANE_DEVICE_ROOT=" + DeviceRoot::path();
    for (char **entry = environ; *entry; ++entry) {
        // The 20 is the length of the key with its "=". The inherited entry is dropped so that the
        // program finds one value only.
        if (std::strncmp(*entry, "KELVANE_DEVICE_ROOT=", 20) != 0)
            launch.envp.push_back(*entry);
    }
    launch.envp.push_back(&launch.rootEntry[0]);
    launch.envp.push_back(nullptr);
}

[[noreturn]] void execGrandchild(const Launch &launch, int reportRead, int reportWrite)
{
    close(reportRead);
    // An ignored signal stays ignored across exec, so the new program would otherwise inherit the
    // caller's setting.
    signal(SIGPIPE, SIG_DFL);
    if (!launch.directory.empty())
        tolerateFailure(chdir(launch.directory.c_str())); // else it runs in the caller's directory
    execve(launch.file.c_str(), launch.argv.data(), launch.envp.data());
    // Saved at once, since the write may change errno.
    const int error = errno;
    tolerateFailure(write(reportWrite, &error, sizeof error)); // unreported, the failure reads as a start
    // _exit leaves out exit handlers and the flushing of stdio buffers, which are copies of the
    // caller's and would take effect twice.
    _exit(127);
}

// NotExecuted means that the grandchild reported a failed exec; Failed means that the pipe or the
// first fork could not be made.
enum class LaunchResult { Started, NotExecuted, Failed };

// The program runs as a grandchild in a session of its own, so that nobody
// has to wait for it. The exec failure of the grandchild comes back through
// a pipe that closes on a successful exec.
LaunchResult launchDetached(const Launch &launch)
{
    int report[2];
    // The flag is set in the call that makes the pipe. Set later, a program started by another
    // thread in between could inherit the write end and keep the read below waiting.
    if (pipe2(report, O_CLOEXEC) != 0)
        return LaunchResult::Failed;
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        // The process in the middle exits at once, which leaves the grandchild to be adopted and
        // reaped elsewhere. As it does not lead the new session, the grandchild cannot pick up a
        // controlling terminal by accident.
        if (fork() == 0)
            execGrandchild(launch, report[0], report[1]);
        _exit(0);
    }
    // The caller's own write end must be closed before the read, or the read would never see the
    // end of the pipe.
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return LaunchResult::Failed;
    }
    // Waits for the process in the middle only, so this is short however long the program runs.
    waitpid(child, nullptr, 0);
    int error = 0;
    // Blocks until the exec is decided. No bytes mean that the pipe closed on a successful exec; a
    // whole int is the grandchild's errno.
    const bool failed = read(report[0], &error, sizeof error) == sizeof error;
    close(report[0]);
    return failed ? LaunchResult::NotExecuted : LaunchResult::Started;
}

} // namespace

extern "C" BOOL ShellExecuteEx(SHELLEXECUTEINFO *info)
{
    if (!acceptsRequest(info))
        return FALSE;
    Launch launch;
    launch.file = PathRules::resolve(WideText::toUtf8(info->lpFile));
    // This finds a missing or non-executable file before any fork. An exec can still fail later,
    // for instance when a script's interpreter is missing, and comes back as NotExecuted.
    if (access(launch.file.c_str(), X_OK) != 0) {
        setLastError(ERROR_FILE_NOT_FOUND);
        info->hInstApp = 2; // a value of 32 or less means failure
        return FALSE;
    }
    launch.arguments = splitArguments(WideText::toUtf8(info->lpParameters));
    // By convention the first argument is the program itself, so the parameters -v "a b" make a
    // vector of three.
    launch.arguments.insert(launch.arguments.begin(), launch.file);
    if (info->lpDirectory)
        launch.directory = PathRules::resolve(WideText::toUtf8(info->lpDirectory));
    buildVectors(launch);
    switch (launchDetached(launch)) {
    case LaunchResult::Failed:
        return FALSE;
    case LaunchResult::NotExecuted:
        setLastError(ERROR_FILE_NOT_FOUND);
        info->hInstApp = 2;
        return FALSE;
    case LaunchResult::Started:
        break;
    }
    // Above 32, so it reads as success.
    info->hInstApp = 42;
    // The program is detached, and the caller gets no handle to wait on.
    info->hProcess = nullptr;
    return TRUE;
}
