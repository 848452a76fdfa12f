// An item window in a process of its own, for the host window's tests: it
// prints its window id, reports every message of WM_USER and above that it
// receives, and takes commands on standard input.
#include <NativeEvent.h>
#include <WinUser.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Prints each such message as "msg", its number, wParam and lParam, and answers 0. The flush
// matters because output to a pipe is buffered in blocks, and the reader would wait for a line
// that has not left the process.
LRESULT itemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER) {
        std::printf("msg %u %lu %ld\n", message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
        std::fflush(stdout);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Holds or lets go of Shift, as a user at the keyboard would.
void pressShift(bool down)
{
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    const xcb_setup_t *setup = xcb_get_setup(x);
    // Both ends of the keycode range count, hence the 1: codes 8 to 255 make 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_keyboard_mapping_reply(x, xcb_get_keyboard_mapping(x, setup->min_keycode, uint8_t(count)), nullptr),
        &std::free);
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int i = 0; i < count; ++i) {
        // The mapping holds a fixed number of symbols per key, and the first of each group is
        // compared. Group i belongs to keycode min_keycode + i, so with a minimum of 8, group 42
        // is keycode 50.
        if (syms[i * map->keysyms_per_keycode] == 0xffe1) { // Shift_L
            xcb_test_fake_input(x, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, uint8_t(setup->min_keycode + i),
                                XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            break;
        }
    }
    // Waiting for any reply makes sure the server has handled the key event before the connection
    // closes, and so before "done" is printed.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    xcb_disconnect(x);
}

// Answers each line with "done" and the line itself, even when the word is unknown, so the other
// side can wait until a command has been carried out.
void command(const std::string &line, HWND item)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "destroy") {
        // A bare "destroy" leaves nothing to read, so the number stays untouched and the item
        // destroys itself; with an id that window is destroyed.
        unsigned long window = item;
        in >> window;
        DestroyWindow(HWND(window));
    } else if (word == "size" || word == "forged-size") {
        // A forged size names no sender, as any X client could post it.
        unsigned long window = 0;
        int width = 0, height = 0;
        in >> window >> width >> height;
        const HWND sender = word == "size" ? item : 0;
        // Width goes in the low word and height in the high word: 480 by 300 is sent as 300 *
        // 65536 + 480 = 19661280.
        PostMessageFromW(sender, HWND(window), WM_USER + 1, 0, MAKELONG(width, height));
    } else if (word == "shift") {
        in >> word;
        pressShift(word == "down");
    }
    std::printf("done %s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

// item_window TOPCLASS: the item window is a child of a top-level window of that class.
int main(int argc, char **argv)
{
    const std::string topClass = argc > 1 ? argv[1] : "DesktopExplorerWindow";
    const std::u16string top(topClass.begin(), topClass.end());
    WNDCLASSW topWindowClass = {};
    topWindowClass.lpfnWndProc = DefWindowProcW;
    topWindowClass.lpszClassName = top.c_str();
    WNDCLASSW itemClass = {};
    itemClass.lpfnWndProc = itemProc;
    itemClass.lpszClassName = u"TestItem";
    if (!RegisterClassW(&topWindowClass) || !RegisterClassW(&itemClass))
        return 1;
    const HWND desktop = CreateWindowExW(0, top.c_str(), nullptr, WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                         GetSystemMetrics(SM_CYSCREEN), 0, nullptr, 0, nullptr);
    const HWND item = CreateWindowExW(0, u"TestItem", nullptr, WS_VISIBLE | WS_CHILD, 0, 40,
                                      GetSystemMetrics(SM_CXSCREEN), 300, desktop, nullptr, 0, nullptr);
    if (!desktop || !item)
        return 1;
    std::printf("item %lu %lu\n", static_cast<unsigned long>(item), static_cast<unsigned long>(desktop));
    std::fflush(stdout);

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {PlatformConnectionDescriptor(), POLLIN, 0}};
    std::string pending;
    for (;;) {
        DispatchPending();
        // A lost X server leaves the descriptor readable for good.
        if (PlatformConnectionDescriptor() < 0 || poll(fds, 2, 50) < 0)
            return 1;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                return 0;
            pending.append(buffer, size_t(got));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (line == "quit")
                    return 0;
                command(line, item);
            }
        }
    }
}
