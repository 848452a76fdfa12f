#ifndef KELVANE_PLATFORM_XCONNECTION_H
#define KELVANE_PLATFORM_XCONNECTION_H

#include "WinUser.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <xcb/xcb.h>

// The calling thread's connection to the X server, and what the layer keeps
// there.
namespace XConnection {

// A reply of the X server, which the asker frees.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A new connection to the display, which the caller ends; null without one.
xcb_connection_t *connectToDisplay();

// The connection, null without a display and once the server went away.
xcb_connection_t *connection();
// Whether the thread had a connection and the server went away.
bool lost();
xcb_screen_t *screen();
// The connection's descriptor, -1 without a connection.
int descriptor();
// Reads the pending X events and hands those of the layer's windows to
// their loops.
void pump();

enum class Atom { Message, Class, Style, ExStyle, Disabled, Utf8String, NetWmName, WmProtocols, WmDeleteWindow, MenuBar, Count };
xcb_atom_t atom(Atom which);

// The device screen (the phone's screen and desktop window), 0 when no
// device shell runs.
HWND deviceScreen();
bool exists(HWND window);

bool readCardinal(HWND window, Atom property, uint32_t &value);
void writeCardinal(HWND window, Atom property, uint32_t value);
std::string readText(HWND window, Atom property);
void writeText(HWND window, Atom property, const std::string &text);

// Children in stacking order, bottom first; parent 0 for an unknown window.
bool queryTree(HWND window, HWND &parent, std::vector<HWND> &children);

// Records the size a window was created with, so that its first move is no
// WM_SIZE.
void noteSize(HWND window, int width, int height);
// Decodes an event into the message the window's procedure expects. It
// remembers each window's last size: hand every event over once.
bool decode(const xcb_generic_event_t *event, MSG &message);
}

#endif
