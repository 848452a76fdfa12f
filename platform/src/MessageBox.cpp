#include "BoxJournal.h"
#include "WideText.h"
#include "WinUser.h"
#include "XConnection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <xcb/xcb.h>

// A small X box with the text and an OK button. It has its own connection,
// so that its modal loop leaves the events of the caller's windows queued.

namespace {

const int kLineHeight = 16;
const int kMargin = 12;
const int kButtonWidth = 60;
const int kButtonHeight = 24;
const int kCharWidth = 6;

// A null text counts as empty, since a string can't be built from a null pointer.
std::u16string fromWide(LPCWSTR text)
{
    return text ? std::u16string(text) : std::u16string();
}

// The core font draws Latin-1 only.
std::vector<std::string> latin1Lines(const std::u16string &text)
{
    std::vector<std::string> lines(1);
    for (char16_t c : text) {
        if (c == u'\n')
            lines.emplace_back();
        else if (c != u'\r')
            lines.back() += c < 0x100 ? char(c) : '?';
    }
    return lines;
}

xcb_atom_t internAtom(xcb_connection_t *x, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name),
                                                           nullptr);
    // A failed request gives XCB_ATOM_NONE. Each call waits for the server's answer.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Where the parts of a box go: the text's lines decide its size.
struct BoxGeometry {
    int width;
    int height;
    int buttonX;
    int buttonY;
};

// The single line "Disk full" has 9 characters: 9 * 6 + 24 = 78 is less than the button's 60 + 24,
// so the width is 84. The height is 16 + 36 + 24 = 76, and the button lands at x = (84 - 60) / 2 =
// 12 and y = 76 - 12 - 24 = 40. An empty text still has one line.
BoxGeometry geometryFor(const std::vector<std::string> &lines)
{
    size_t longest = 0;
    for (const std::string &line : lines)
        longest = std::max(longest, line.size());
    BoxGeometry geometry;
    geometry.width = std::max(int(longest) * kCharWidth + 2 * kMargin, kButtonWidth + 2 * kMargin);
    geometry.height = int(lines.size()) * kLineHeight + 3 * kMargin + kButtonHeight;
    geometry.buttonX = (geometry.width - kButtonWidth) / 2;
    geometry.buttonY = geometry.height - kMargin - kButtonHeight;
    return geometry;
}

// The atoms of the window manager's request to close the box.
struct CloseRequest {
    xcb_atom_t protocols;
    xcb_atom_t deleteWindow;
};

// The box in the middle of the screen, titled with the caption, not yet mapped.
xcb_window_t createBox(xcb_connection_t *x, xcb_screen_t *screen, const BoxGeometry &geometry,
                       const std::u16string &caption, const CloseRequest &close)
{
    const xcb_window_t box = xcb_generate_id(x);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS
                                                        | XCB_EVENT_MASK_KEY_PRESS};
    // A box larger than the screen gets a negative position and sticks out equally on both sides.
    const int left = (screen->width_in_pixels - geometry.width) / 2;
    const int top = (screen->height_in_pixels - geometry.height) / 2;
    xcb_create_window(x, XCB_COPY_FROM_PARENT, box, screen->root, int16_t(left), int16_t(top), uint16_t(geometry.width),
                      uint16_t(geometry.height), 1, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::string title = WideText::toUtf8(caption);
    // The title is written twice: as UTF-8 for window managers that read _NET_WM_NAME, and in the
    // older property for the others.
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, box, internAtom(x, "_NET_WM_NAME"), internAtom(x, "UTF8_STRING"), 8,
                        uint32_t(title.size()), title.data());
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, box, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(title.size()),
                        title.data());
    // Announces that the box handles the close request itself; without it a window manager would
    // usually cut the connection instead of sending a message.
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, box, close.protocols, XCB_ATOM_ATOM, 32, 1, &close.deleteWindow);
    return box;
}

// Black text in the core font "fixed" on white.
xcb_gcontext_t createTextContext(xcb_connection_t *x, xcb_screen_t *screen, xcb_window_t box)
{
    const xcb_font_t font = xcb_generate_id(x);
    xcb_open_font(x, font, 5, "fixed");
    const xcb_gcontext_t gc = xcb_generate_id(x);
    // The values follow the order of the mask bits: foreground, background, font.
    const uint32_t gcValues[] = {screen->black_pixel, screen->white_pixel, font};
    xcb_create_gc(x, gc, box, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, gcValues);
    return gc;
}

void drawBox(xcb_connection_t *x, xcb_window_t box, xcb_gcontext_t gc, const std::vector<std::string> &lines,
             const BoxGeometry &geometry)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        // The text request holds its length in one byte, so a line is cut to 255 characters,
        // though the box is sized for the full line.
        const std::string &line = lines[i].substr(0, 255);
        // The y value is the text's baseline: 12 + 16 - 4 = 24 for the first line, 40 for the
        // second.
        xcb_image_text_8(x, uint8_t(line.size()), box, gc, int16_t(kMargin),
                         int16_t(kMargin + (int(i) + 1) * kLineHeight - 4), line.c_str());
    }
    const xcb_rectangle_t button = {int16_t(geometry.buttonX), int16_t(geometry.buttonY), uint16_t(kButtonWidth),
                                    uint16_t(kButtonHeight)};
    xcb_poly_rectangle(x, box, gc, 1, &button);
    // "OK" is two characters of 6 pixels, so it starts one character left of the button's middle.
    xcb_image_text_8(x, 2, box, gc, int16_t(geometry.buttonX + kButtonWidth / 2 - kCharWidth),
                     int16_t(geometry.buttonY + kButtonHeight / 2 + 4), "OK");
    xcb_flush(x);
}

// A click on OK, any key (Return, Escape or another answers the only button)
// and the window manager's close answer the box.
bool answersBox(const xcb_generic_event_t *event, const BoxGeometry &geometry, const CloseRequest &close)
{
    // The top bit marks events sent by another client, as a window manager's close message is;
    // masking it off leaves the plain event type.
    switch (event->response_type & 0x7f) {
    case XCB_BUTTON_PRESS: {
        const auto *press = reinterpret_cast<const xcb_button_press_event_t *>(event);
        // The left and top edges count as inside, the right and bottom ones don't: a button at x =
        // 12 takes clicks from 12 to 71.
        return press->event_x >= geometry.buttonX && press->event_x < geometry.buttonX + kButtonWidth
            && press->event_y >= geometry.buttonY && press->event_y < geometry.buttonY + kButtonHeight;
    }
    case XCB_KEY_PRESS:
        return true;
    case XCB_CLIENT_MESSAGE: {
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        // WM_PROTOCOLS messages carry several kinds of request; the first data word tells which
        // one.
        return client->type == close.protocols && client->data.data32[0] == close.deleteWindow;
    }
    default:
        return false;
    }
}

bool showXBox(const std::u16string &caption, const std::u16string &text)
{
    // A connection of the box's own.
    xcb_connection_t *x = XConnection::connectToDisplay();
    if (!x)
        return false;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const std::vector<std::string> lines = latin1Lines(text);
    const BoxGeometry geometry = geometryFor(lines);
    const CloseRequest close = {internAtom(x, "WM_PROTOCOLS"), internAtom(x, "WM_DELETE_WINDOW")};
    const xcb_window_t box = createBox(x, screen, geometry, caption, close);
    const xcb_gcontext_t gc = createTextContext(x, screen, box);
    xcb_map_window(x, box);
    xcb_flush(x);

    bool answered = false;
    while (!answered) {
        xcb_generic_event_t *event = xcb_wait_for_event(x);
        if (!event)
            break;
        if ((event->response_type & 0x7f) == XCB_EXPOSE)
            drawBox(x, box, gc, lines, geometry);
        else
            answered = answersBox(event, geometry, close);
        std::free(event);
    }
    xcb_destroy_window(x, box);
    xcb_flush(x);
    xcb_disconnect(x);
    return true;
}

} // namespace

extern "C" int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT)
{
    const std::u16string body = fromWide(text);
    const std::u16string title = fromWide(caption);
    // When the journal takes the message, the call returns at once and no box waits for a user.
    if (BoxJournal::append(BoxJournal::Kind::Platform, title, body))
        return IDOK;
    if (showXBox(title, body))
        return IDOK;
    // Without a display no box can be drawn; say it on stderr rather than fail.
    std::fprintf(stderr, "%s: %s\n", WideText::toUtf8(title).c_str(), WideText::toUtf8(body).c_str());
    return IDOK;
}
