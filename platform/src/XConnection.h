#ifndef KELVANE_PLATFORM_XCONNECTION_H
#define KELVANE_PLATFORM_XCONNECTION_H

// The layer's one connection to the X server.
namespace XConnection {

// The connection's descriptor, -1 without a display.
int descriptor();
// Reads the pending X events and hands them to the loops of their windows.
void pump();
}

#endif
