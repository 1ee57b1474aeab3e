/*
 * Keeps a local copy of the server's keyboard mapping and reads key events through it. Asking only
 * sends the requests; the next key press collects the answers before it is looked up, so it is
 * read by the newest mapping asked for. Presses and releases must both be passed on in the order
 * they came, since repeats are told from the pair.
 */
#include "display/x11/keyboard.hpp"

#include <cstddef>
#include <span>
#include <vector>

#include "display/keysym_keys.hpp"
#include "display/x11/replies.hpp"

namespace sigdots {

x11_keyboard::x11_keyboard(xcb_connection_t* connection, const xcb_setup_t& setup)
    : connection_(connection),
      first_keycode_(setup.min_keycode),
      last_keycode_(setup.max_keycode) {}

// Only the latest questions count: the earlier ones may have been answered
// before the mapping changed again.
void x11_keyboard::ask() {
  if (questions_) {
    // Without this, libxcb would keep a reply that is never collected.
    xcb_discard_reply(connection_, questions_->keys.sequence);
    xcb_discard_reply(connection_, questions_->modifiers.sequence);
  }
  questions_ = questions{
      xcb_get_keyboard_mapping(connection_, first_keycode_, last_keycode_ - first_keycode_ + 1),
      xcb_get_modifier_mapping(connection_)};
}

void x11_keyboard::take() {
  if (!questions_) return;
  const x11_reply_ptr<xcb_get_keyboard_mapping_reply_t> key_reply{
      xcb_get_keyboard_mapping_reply(connection_, questions_->keys, nullptr)};
  const x11_reply_ptr<xcb_get_modifier_mapping_reply_t> modifier_reply{
      xcb_get_modifier_mapping_reply(connection_, questions_->modifiers, nullptr)};
  // Cleared before the replies are checked, since a cookie's reply can be collected only once.
  questions_.reset();
  // The map and the Alt mask change together or not at all, as the mask is worked out from the
  // map.
  if (!key_reply || !modifier_reply) return;
  const xcb_keysym_t* const keysyms = xcb_get_keyboard_mapping_keysyms(key_reply.get());
  // The keysyms lie inside the reply, so they are copied out of it.
  map_ = {first_keycode_, key_reply->keysyms_per_keycode,
          std::vector<xcb_keysym_t>(
              keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(key_reply.get()))};
  alt_mask_ = alt_modifier_mask(
      map_,
      std::span(
          xcb_get_modifier_mapping_keycodes(modifier_reply.get()),
          static_cast<std::size_t>(xcb_get_modifier_mapping_keycodes_length(modifier_reply.get()))),
      modifier_reply->keycodes_per_modifier);
}

key_press x11_keyboard::key_press_of(const xcb_key_press_event_t& key) {
  take();
  key_press press = keysym_key_press(keysym_of(map_, key.detail), (key.state & alt_mask_) != 0);
  press.repeat = repeats_.pressed(key.detail, key.time);
  return press;
}

void x11_keyboard::key_released(const xcb_key_release_event_t& key) {
  repeats_.released(key.detail, key.time);
}

}  // namespace sigdots
