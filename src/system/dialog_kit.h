#pragma once
// Small building blocks shared by the system dialogs and the device pages: the grey cover, the
// rounded panel, white text, the white value label that opens typed entry, buttons, and the input-
// blocking toast these dialogs report with.
#include "widgets/lvq/lvq.h"

#include <cstddef>
#include <cstdint>

constexpr lvq::color_t DIALOG_COVER_BG = 0x3186;
constexpr lvq::color_t DIALOG_PANEL_BG = 0x2104;
constexpr lvq::color_t DIALOG_TEXT = 0xFFFF;
constexpr lvq::color_t DIALOG_VALUE_TEXT = 0x0000; // on the white value label
constexpr lvq::color_t DIALOG_RED = 0xF800;
constexpr lvq::color_t DIALOG_GREEN = 0x07E0;
constexpr lvq::coord_t DIALOG_BUTTON_HEIGHT = 48;

// A transparent, non-scrolling box.
lvq::Obj *dialog_box(lvq::Obj *parent, lvq::coord_t w, lvq::coord_t h);
// An opaque cover 100 % x 100 % in the cover grey (not scrolling).
lvq::Obj *dialog_cover(lvq::Obj *parent);
// A centred panel 50 % x 50 %, padding 12, radius 12, flex column centred with the gap.
lvq::Obj *dialog_panel(lvq::Obj *cover, lvq::coord_t gap);
// A white label with the source text passed through lang_lookup (font null: inherited).
lvq::Obj *dialog_text(lvq::Obj *parent, const char *source, const lvq::Font *font);
// A value label: grow x content, padding 4, white opaque background, radius 6, clickable.
lvq::Obj *dialog_value_label(lvq::Obj *parent);
// A button (width w, or a grow factor -n) with a centred white label; the label is its child 0.
lvq::Obj *dialog_button(lvq::Obj *parent, lvq::coord_t w, lvq::coord_t h, const char *source,
                        lvq::event_cb_t cb, void *user_data);
lvq::Obj *dialog_button_label(lvq::Obj *button);
// A toast in the 20 px font that blocks input while it is shown; the text goes through lang_lookup.
void dialog_toast(const char *source, lvq::color_t color, uint32_t ms);

// Passwords: at most this many characters, kept in buffers of this size.
constexpr size_t PASSWORD_MAX_CHARS = 8;
constexpr size_t PASSWORD_BUFFER_SIZE = PASSWORD_MAX_CHARS * 4 + 1;
enum password_verdict : int { PASSWORD_OK, PASSWORD_TOO_LONG, PASSWORD_HAS_SPACE };
// Too long: more than 8 characters. A space, or any other blank or control character (a line break
// would start a new line of the message that carries the password), is refused.
password_verdict password_check(const char *text);
// Shows the refusal toast of a verdict (nothing for PASSWORD_OK).
void password_refusal_toast(password_verdict v);
// One "*" per character of the text, into out (at least PASSWORD_MAX_CHARS + 1 bytes).
void password_stars(const char *text, char *out, size_t size);
// A value that may go into a key=value message: no line break, no other control character (either
// would end the value's line and start another key) and no DEL.
bool config_value_clean(const char *text);
// Overwrites a buffer that held a secret.
void password_wipe(char *buffer, size_t size);
