// A second process for the platform tests: each command does one thing
// against the device root it inherits and reports on standard output.
#include <InstanceLock.h>
#include <MsgQueue.h>
#include <Pm.h>
#include <WideText.h>
#include <WinBase.h>
#include <WinReg.h>
#include <WinUser.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Turns a command-line argument from UTF-8 into the 16-bit text the wide calls take. Callers that
// pass wide(...).c_str() lean on the temporary living until the end of the full call.
std::u16string wide(const char *text)
{
    return WideText::fromUtf8(text);
}

// Creates an auto-reset event that starts unset and prints the last error, so 0 means the name was
// new. It then obeys lines from standard input. End of input ends the loop just as "quit" does, so
// the helper goes when the other end of the pipe closes.
int createEvent(const char *name)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, wide(name).c_str());
    std::printf("%lu\n", static_cast<unsigned long>(GetLastError()));
    // Output to a pipe is buffered, and the parent waits for this line before it sends a command,
    // so without the flush both sides would wait.
    std::fflush(stdout);
    // Holds the event until told to set it and go.
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "set")
            SetEvent(event);
        if (line == "quit")
            break;
    }
    CloseHandle(event);
    return event ? 0 : 1;
}

// Opens the event before it sleeps, so a missing name gives 2 at once. The delay gives the caller
// time to be inside its wait when the event is set.
int setEvent(const char *name, const char *delayMs)
{
    HANDLE event = OpenEventW(EVENT_ALL_ACCESS, FALSE, wide(name).c_str());
    if (!event)
        return 2;
    Sleep(DWORD(std::atoi(delayMs)));
    EventModify(event, EVENT_SET);
    CloseHandle(event);
    return 0;
}

// Opens the write end of the named queue (the last option is FALSE) and sends the text without its
// closing zero, so "hello" is 5 bytes. The timeout of 0 makes a full queue fail with 3 instead of
// blocking.
int writeQueue(const char *name, const char *text)
{
    MSGQUEUEOPTIONS options = {sizeof(MSGQUEUEOPTIONS), 0, 0, 0, FALSE};
    HANDLE queue = CreateMsgQueue(wide(name).c_str(), &options);
    if (!queue)
        return 2;
    const BOOL written = WriteMsgQueue(queue, const_cast<char *>(text), DWORD(std::strlen(text)), 0, 0);
    CloseMsgQueue(queue);
    return written ? 0 : 3;
}

// Prints what the broadcast returns, and exits with 0 whatever that is, so callers must read the
// output. Base 0 lets both numbers be decimal or, with 0x, hexadecimal.
int power(const char *message, const char *flags)
{
    std::printf("%d\n", PowerManager::broadcast(DWORD(std::strtoul(message, nullptr, 0)),
                                                DWORD(std::strtoul(flags, nullptr, 0)), u"on"));
    return 0;
}

// Creates the key if needed and sets one value. A root other than "HKCU" means HKEY_LOCAL_MACHINE,
// and a type other than "dword" is stored as text. Returns 2 if the key fails and 3 if the value
// does.
int setRegistry(const char *root, const char *key, const char *value, const char *type, const char *data)
{
    HKEY opened = nullptr;
    if (RegCreateKeyExW(std::string(root) == "HKCU" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, wide(key).c_str(), 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr)
        != ERROR_SUCCESS)
        return 2;
    LONG result;
    if (std::string(type) == "dword") {
        const DWORD number = DWORD(std::strtoul(data, nullptr, 0));
        result = RegSetValueExW(opened, wide(value).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number),
                                sizeof number);
    } else {
        const std::u16string text = wide(data);
        // The size is in bytes and counts the closing zero: "on" gives (2 + 1) * 2 = 6.
        result = RegSetValueExW(opened, wide(value).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                DWORD((text.size() + 1) * sizeof(char16_t)));
    }
    RegCloseKey(opened);
    return result == ERROR_SUCCESS ? 0 : 3;
}

// Stays 0 until CreateWindowExW has returned, so messages sent during creation never match it.
HWND helperTop = 0;

// Prints WM_DESTROY and everything from WM_USER up, and leaves out the system's other traffic so a
// test can match lines exactly. Only the top window's end stops the loop; a child may be destroyed
// alone.
LRESULT helperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY || message >= WM_USER) {
        std::printf("msg %u %u %lu %ld\n", window, message, static_cast<unsigned long>(wParam),
                    static_cast<long>(lParam));
        std::fflush(stdout);
    }
    if (message == WM_DESTROY && window == helperTop)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Timer callback that ends the message loop with exit code 1, so a test that never destroys the
// top window does not leave this process behind.
void giveUp(HWND, UINT, UINT, DWORD)
{
    PostQuitMessage(1);
}

// Three windows of this process that report what reaches them, until the
// top one is destroyed.
int windows()
{
    WNDCLASSW top = {};
    top.lpfnWndProc = helperProc;
    top.lpszClassName = u"HelperTop";
    WNDCLASSW child = top;
    child.lpszClassName = u"HelperChild";
    RegisterClassW(&top);
    RegisterClassW(&child);
    helperTop = CreateWindowExW(0, u"HelperTop", u"Helper", WS_VISIBLE, 10, 20, 200, 100, 0, nullptr, 0, nullptr);
    const HWND first = CreateWindowExW(0, u"HelperChild", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, helperTop,
                                       nullptr, 0, nullptr);
    const HWND second = CreateWindowExW(0, u"HelperChild", nullptr, WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, helperTop,
                                        nullptr, 0, nullptr);
    if (!helperTop || !first || !second)
        return 2;
    // The handles go out in decimal, the form in which "post" reads them back.
    std::printf("windows %u %u %u\n", helperTop, first, second);
    std::fflush(stdout);
    // 20000 ms, that is 20 seconds, for the whole run.
    SetTimer(0, 0, 20000, giveUp);
    MSG message;
    while (GetMessageW(&message, 0, 0, 0))
        DispatchMessageW(&message);
    // The loop ends on WM_QUIT, whose wParam is the value given to PostQuitMessage: 0 after the
    // top window's end, 1 after the timer.
    return int(message.wParam);
}

// Posts one message to a window that may belong to another process. Numbers are decimal only, and
// lParam is read as signed, so "-1" works.
int post(const char *window, const char *message, const char *wParam, const char *lParam)
{
    return PostMessageW(HWND(std::strtoul(window, nullptr, 10)), UINT(std::strtoul(message, nullptr, 10)),
                        WPARAM(std::strtoul(wParam, nullptr, 10)), LPARAM(std::strtol(lParam, nullptr, 10)))
        ? 0
        : 3;
}

// Takes the caption first, while MessageBoxW wants the text first. The line is printed only once
// the box has returned.
int box(const char *caption, const char *text)
{
    std::printf("%d\n", MessageBoxW(0, wide(text).c_str(), wide(caption).c_str(), MB_OK));
    return 0;
}

int instance(const char *path)
{
    HWND running = 0;
    // Done before the printf because the call fills in running, and the order in which arguments
    // are evaluated is not fixed.
    const bool first = InstanceLock::acquire(wide(path), &running);
    std::printf("%d %u\n", first ? 1 : 0, running);
    return 0;
}

} // namespace

// Picks the command by name and exact argument count, where argc also counts the program and the
// command: "power" with two values needs 4. A wrong count falls through to 100, apart from the 0
// to 3 that the commands return themselves.
int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "create-event" && argc == 3)
        return createEvent(argv[2]);
    if (command == "set-event" && argc == 4)
        return setEvent(argv[2], argv[3]);
    if (command == "write-queue" && argc == 4)
        return writeQueue(argv[2], argv[3]);
    if (command == "power" && argc == 4)
        return power(argv[2], argv[3]);
    if (command == "reg-set" && argc == 7)
        return setRegistry(argv[2], argv[3], argv[4], argv[5], argv[6]);
    if (command == "windows" && argc == 2)
        return windows();
    if (command == "post" && argc == 6)
        return post(argv[2], argv[3], argv[4], argv[5]);
    if (command == "ticks" && argc == 2) {
        std::printf("%lu\n", static_cast<unsigned long>(GetTickCount()));
        return 0;
    }
    if (command == "box" && argc == 4)
        return box(argv[2], argv[3]);
    if (command == "instance" && argc == 3)
        return instance(argv[2]);
    std::fprintf(stderr, "unknown command\n");
    return 100;
}
