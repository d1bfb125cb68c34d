#pragma once
// The frame the channel pages (input and effects) share: the page container, the left column with
// the EQ area on top (back image, reset and bypass, graph) and below it the editing column (card
// row) beside the step column, and the channel strip holder at the right edge. Each page then puts
// its own tile area into the editing column and gives its strip its colours.
#include "pages/eq_section.h"
#include "pages/step_controls.h"
#include "values/value_str.h"
#include "widgets/lvq/lvq.h"

#include <cstdint>

struct channel_page_frame {
    lvq::Obj *back = nullptr;    // returns to the fader layer page
    lvq::Obj *editing = nullptr; // the editing column, holding the card row
    lvq::Obj *strip = nullptr;   // the channel strip, in its holder
};

// Builds the frame into container; the parts are named "<prefix>.<part>" (back, graph, reset,
// bypass, card<k>, plus, minus, drag, arrow_up, arrow_down, strip). The strip gets the look every
// channel page gives it: padding 8, the button colour, white text, the lit fill, one meter at 0 and
// no enter button.
void channel_page_build(lvq::Obj *container, eq_section *eq, step_controls *steps, const char *prefix,
                        channel_page_frame *out);

// The page container's look every channel page shares (background, paddings, a flex row, no
// scrolling) and its left column (flex column, padding 4, gap 8), which it returns; the strip
// holder goes after it.
lvq::Obj *channel_page_columns(lvq::Obj *container);
// The tile area below the card row: the rest of the editing column, a centred flex row.
lvq::Obj *channel_page_tile_area(lvq::Obj *editing);
// A transparent, non-scrolling box (a size < 0 is a flex grow factor, as ui_style_box takes it).
lvq::Obj *channel_page_box(lvq::Obj *parent, int16_t w, int16_t h, int16_t pad);
// A flex row box, 100 % wide, growing in height, centred, gap 4: a row of tiles.
lvq::Obj *channel_page_tile_row(lvq::Obj *parent);
// A value tile 100 % high growing in width, title font 20 and value font 24.
lvq::Obj *channel_page_tile(lvq::Obj *parent, const char *title, const char *value);

// The title of a send to output bus o: the left member of a stereo pair is named by its own
// number ("辅助输出%d"), any other bus by its channel name.
value_str channel_page_output_title(int output);
// The strip's translated button texts.
void channel_page_strip_texts(lvq::Obj *strip);
// The strip's top text and name, each in the font its line count asks for.
void channel_page_show_top_text(lvq::Obj *strip, const char *text);
void channel_page_show_name(lvq::Obj *strip, const char *text);

// The strip's name: which strip the page's channel strip shows, for the rename and the names that
// arrive from the mixer. Kept in the page's record, which outlives the strip's name button.
struct channel_page_namer {
    lvq::Obj *strip = nullptr;
    int group = STRIP_GROUP_NONE;
    const int *index = nullptr; // the page's current strip index
    // The output page keeps the name's font as created; the others fit it to the line count.
    bool fixed_font = false;
};
// Shows the user's name of the current strip, or its default name when it has none.
void channel_page_show_strip_name(const channel_page_namer *n);
// Typed entry over the name button, empty text allowed and a tap outside accepting: the delivered
// text (empty: the default name) is written to the strip's name slot, and shown while the page
// still shows that strip.
void channel_page_rename(channel_page_namer *n);
// The channel strip's events every channel page handles alike: mute, solo and the fader write the
// strip's words, a tap on the name opens the rename. false for any other event (the page's own).
bool channel_page_strip_event(channel_page_namer *n, lvq::Obj *strip, int code);
// A name from the mixer: shown when slot is the current strip's name slot (empty: the default).
void channel_page_on_strip_name(const channel_page_namer *n, int slot, const char *text);
