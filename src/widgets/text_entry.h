#pragma once
// Typed input: one modal controller for the whole program. A page opens it over a rectangle of the
// screen (usually the value area of a tile) with a starting text and a result callback; the user
// types into the host's text box placed over that rectangle, Enter delivers the text, Esc or a tap
// outside (on the transparent full-screen backdrop) ends without a result.
//
// Without a hardware keyboard the host box is of little use, so a second back-end can be chosen at
// run time: an on-screen keyboard with a pinyin input method, made of lvq objects. A text area at
// the top of the screen shows the text, the keyboard fills the lower half and the candidate panel
// sits on top of it; the backdrop darkens the page while they are up. The keyboard's OK key
// delivers, its keyboard key cancels.
//
// The edit icon is the small white pencil that pages show at the top-right corner of the selected
// value tile; tapping it is how the user asks for typed entry. It lives here because it names the
// same kind of target as the editor.
//
// The backdrop, the icon and the host box are made on first use (again after the display was
// replaced). Every page switch closes both editor and icon: the page manager calls the two switch
// hooks below, and text_entry_install_page_hooks() puts edit_icon_hide and text_entry_cancel into
// them; opening an editor or showing the icon does it too.
#include "widgets/lvq/obj.h"

#include <cstddef>
#include <cstdint>

// Flag bits. The low byte is the caller's own and comes back to the result callback.
constexpr int16_t TEXT_ENTRY_SECRET = 0x2000;      // masked echo; the text is wiped after delivery
constexpr int16_t TEXT_ENTRY_ALLOW_EMPTY = 0x4000; // an empty text is delivered too
constexpr int16_t TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS = static_cast<int16_t>(0x8000); // a tap outside delivers

// Ids above this are free text; up to it they name a parameter word.
constexpr uint16_t TEXT_ENTRY_LAST_PARAM_ID = 2606;

// The longest delivered text in bytes (longer input is cut at a whole character).
constexpr size_t TEXT_ENTRY_MAX_BYTES = 255;
constexpr const char *EDIT_ICON_IMAGE = "0:res/common/img_edit.png";
constexpr lvq::coord_t EDIT_ICON_SIZE = 32; // used when the picture cannot be read

enum text_entry_backend : uint8_t {
    TEXT_ENTRY_NATIVE, // the host's text box over the rectangle
    TEXT_ENTRY_OSK,    // the on-screen keyboard
};
// Chooses the back-end; an open editor is cancelled first. Takes effect at once.
void text_entry_set_backend(text_entry_backend backend);
text_entry_backend text_entry_get_backend();
// True when the system has a touch screen and no keyboard: the on-screen keyboard is then the only
// way to type.
bool text_entry_touch_only();

// The on-screen keyboard's limits: characters in the text area, opacity of the backdrop while open.
constexpr uint32_t TEXT_ENTRY_OSK_MAX_CHARS = 32;
constexpr lvq::opa_t TEXT_ENTRY_OSK_DIM = 178;

// The on-screen keyboard's objects (null until the back-end was first used on this display).
lvq::Obj *text_entry_osk_textarea();
lvq::Obj *text_entry_osk_keyboard();
lvq::Obj *text_entry_osk_ime();

// text is valid UTF-8 without control characters other than line feed, at most 255 bytes; it lives
// only for the call (copy what you keep). flags is the low byte of the flags given to open.
using text_entry_result_cb = void (*)(lvq::Obj *target, uint16_t id, uint8_t flags, void *user_data,
                                      const char *text);
// flags are the full flags given to edit_icon_show, ready to be passed on to text_entry_open.
using edit_icon_cb = void (*)(lvq::Obj *target, uint16_t id, int16_t flags, void *user_data);

// Shows the backdrop and the host box over rect (Display coordinates, inclusive), or over the
// target's area when rect is null, with text fully selected and focused. Opening again while open
// replaces the callback and moves the box. Nothing opens without a host box, without a usable
// rectangle (neither rect nor a target, or an empty one), or while the display is missing.
void text_entry_open(text_entry_result_cb cb, const lvq::Area *rect, lvq::Obj *target, uint16_t id,
                     int16_t flags, void *user_data, const char *text);
// Reads the box (at most 255 bytes, cleaned: see text_entry_clean), closes, then calls the callback
// when one is set with a live target and the text is not empty (or TEXT_ENTRY_ALLOW_EMPTY is set).
void text_entry_accept();
// Closes without a result.
void text_entry_cancel();
bool text_entry_is_open();

// Shows the icon at the rectangle's top-right corner (the target's area when rect is null). On screen:
// the icon is a child of the active screen at rect.x2 - icon width, rect.y1. Otherwise it becomes a
// child of the target, placed at (rect.x2 - icon width - border width - 1, rect.y1) with the rectangle
// made relative to the target. Does nothing without a host box (no typed entry is offered then).
void edit_icon_show(edit_icon_cb cb, const lvq::Area *rect, bool on_screen, lvq::Obj *target, uint16_t id,
                    int16_t flags, void *user_data);
// Hides the icon and forgets its callback, target, id, flags and user data.
void edit_icon_hide();

// The backdrop object (made on first use; null without a display).
lvq::Obj *text_entry_backdrop();
// The icon object (null until first shown); for tests and pages that check it.
lvq::Obj *edit_icon_obj();

// What a page switch closes first, so that no edit icon or text editor survives it; the page
// manager calls both (when set) on every switch. Until text_entry_install_page_hooks() fills them
// the host text box is simply hidden. Tests put their own functions here.
extern void (*ui_edit_icon_hide_fn)();
extern void (*ui_text_entry_cancel_fn)();
// Puts edit_icon_hide and text_entry_cancel into the switch hooks.
void text_entry_install_page_hooks();

// Cleans typed text in place so that only whole, valid UTF-8 characters remain: carriage returns,
// other C0 and C1 control characters (except line feed) and DEL are removed, and so are malformed,
// overlong and surrogate sequences. Returns the new length.
size_t text_entry_clean(char *text);
