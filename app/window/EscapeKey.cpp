/*
 * Answers whether Escape is down by asking the X server for its live key map, and falls back on
 * the InputBlocker when no answer can be had. The server reports keys by key code, so the codes
 * that carry Escape are looked up first and kept for later calls.
 */
#include "app/window/EscapeKey.h"

#include "app/window/InputBlocker.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace
{

constexpr xcb_keysym_t escapeKeysym = 0xff1b;

// XCB hands out replies allocated with malloc, which the caller must release with free.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};

// The key codes that carry the Escape symbol in the server's keyboard mapping.
std::vector<xcb_keycode_t> escapeKeycodes(xcb_connection_t *connection)
{
    std::vector<xcb_keycode_t> codes;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (setup == nullptr || setup->max_keycode < setup->min_keycode)
        return codes;
    const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    const xcb_get_keyboard_mapping_cookie_t cookie =
        xcb_get_keyboard_mapping(connection, setup->min_keycode, count);
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeReply> reply(
        xcb_get_keyboard_mapping_reply(connection, cookie, nullptr));
    if (reply == nullptr || reply->keysyms_per_keycode == 0)
        return codes;
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
    for (int i = 0; i < length; ++i) {
        // The symbols form one flat list, a fixed number per key code. With a lowest code of 8 and
        // 7 symbols per code, index 7 belongs to code 9.
        if (symbols[i] == escapeKeysym)
            codes.push_back(static_cast<xcb_keycode_t>(setup->min_keycode + i / reply->keysyms_per_keycode));
    }
    return codes;
}

// The key state from the X server, or nothing when the application does not
// run on X11 or the server does not answer.
std::optional<bool> x11EscapeDown()
{
    auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return std::nullopt;
    xcb_connection_t *connection = x11->connection();
    static xcb_connection_t *mappedConnection = nullptr;
    static std::vector<xcb_keycode_t> codes;
    // The mapping is fetched again only when the connection differs, which saves a round trip on
    // each poll.
    if (mappedConnection != connection) {
        codes = escapeKeycodes(connection);
        mappedConnection = connection;
    }
    if (codes.empty())
        return std::nullopt;
    std::unique_ptr<xcb_query_keymap_reply_t, FreeReply> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    if (keymap == nullptr)
        return std::nullopt;
    for (xcb_keycode_t code : codes) {
        // The key map holds one bit per key code: code 9 is bit 1 of byte 1.
        if (keymap->keys[code / 8] & (1u << (code % 8)))
            return true;
    }
    return false;
}

} // namespace

namespace EscapeKey
{

bool isDown(const InputBlocker &blocker)
{
    // This tests whether there is an answer, not its value, so a "not pressed" from the server is
    // returned and the blocker is not asked.
    if (std::optional<bool> down = x11EscapeDown())
        return *down;
    return blocker.escapeDown();
}

} // namespace EscapeKey
