/*
 * Ties the EQ words of one strip to a graph, a set of cards and two buttons, in both directions.
 * eq_section_init must run first, since the graph's builder takes its band count from sec->block;
 * the builders then store their objects in the section, and handlers and controls are attached to
 * what was stored. Words coming in pass through eq_section_show_word, which updates the card and
 * the graph band together. Edits go out through the reset, bypass and drag handlers, which find
 * their word through word_at and so act on the strip the page shows at that moment.
 */
#include "pages/eq_section.h"

#include "base/lang.h"
#include "model/param.h"
#include "model/param_set.h"
#include "values/value_conv.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/eq_graph.h"
#include "widgets/filter_card.h"
#include "widgets/lvq/lvq.h"
#include "widgets/ui_toolkit.h"

#include <QString>
#include <string>

using namespace lvq;

namespace {

QString part_name(const char *prefix, const char *part) {
    return QString::fromUtf8(prefix) + QLatin1Char('.') + QLatin1String(part);
}

// Reads the strip index through the page's pointer at each call, so a change of strip needs no
// call into the section. Without that pointer the result is PARAM_INVALID, which the callers test
// before they write.
ParamId word_at(const eq_section *sec, int slot) {
    return sec->strip ? param_strip_word(sec->group, *sec->strip, slot) : PARAM_INVALID;
}

void reset_clicked(Event *e) {
    eq_section *sec = static_cast<eq_section *>(event_get_user_data(e));
    // Both ends are included and the walk starts at the on word, so a reset also returns bypass to
    // its default.
    for (int slot = sec->block.on; slot <= sec->block.last; ++slot) {
        const ParamId id = word_at(sec, slot);
        if (id != PARAM_INVALID) param_set_notify(id, param_default(id));
    }
}

void bypass_clicked(Event *e) {
    eq_section *sec = static_cast<eq_section *>(event_get_user_data(e));
    const bool bypassed = obj_has_state(event_get_current_target(e), LV_STATE_CHECKED);
    const ParamId id = word_at(sec, sec->block.on);
    // The word says whether the EQ is on, while the button is checked for bypass, so the two are
    // opposites: checked writes 0, unchecked writes 1. eq_section_show_word applies the same
    // inversion.
    if (id != PARAM_INVALID) param_set(id, bypassed ? 0 : 1);
}

// type must be the value type of the word at slot, because it decides how the number is coded into
// the 16 bits.
void store(const eq_section *sec, int slot, int type, double value) {
    const ParamId id = word_at(sec, slot);
    if (id != PARAM_INVALID) param_set_notify(id, static_cast<uint16_t>(value_to_word(type, value)));
}

// A drag stores the band's new place and selects its card, so that the step column goes on where
// the finger left off.
void band_dragged(Obj *graph, eq_band *band, void *user_data) {
    eq_section *sec = static_cast<eq_section *>(user_data);
    if (!sec || !band) return;
    int card = -1;
    // The cuts are recognised by their pointers and store a frequency alone; a peaking band stores
    // frequency and gain, and its Q stays as it is.
    if (band == eq_graph_get_low_cut(graph)) {
        store(sec, sec->block.hpf_freq, VT_HPF_FREQ, eq_band_get_freq(band));
        card = EQ_HPF_CARD;
    } else if (band == eq_graph_get_high_cut(graph)) {
        store(sec, sec->block.lpf_freq, VT_LPF_FREQ, eq_band_get_freq(band));
        card = EQ_LPF_CARD;
    } else {
        for (int k = 0; k < eq_graph_band_count(graph) && k < sec->block.bands; ++k) {
            if (eq_graph_get_band(graph, k) != band) continue;
            store(sec, eq_band_slot(sec->block.band0, k, EQ_BAND_FREQ), VT_EQ_FREQ, eq_band_get_freq(band));
            store(sec, eq_band_slot(sec->block.band0, k, EQ_BAND_GAIN), VT_EQ_GAIN, eq_band_get_gain(band));
            // Graph band k belongs to card 2 + k: a drag of the third peaking band (k = 2) selects
            // card 4.
            card = EQ_FIRST_BAND_CARD + k;
            break;
        }
    }
    if (card < 0 || card >= sec->card_count || !sec->cards[card] || !sec->steps) return;
    Obj *c = sec->cards[card];
    // A card that is already checked keeps the row chosen on it; going on would move the choice
    // back to row 0 with each further report of the drag.
    if (obj_has_state(c, LV_STATE_CHECKED)) return;
    // Row 0 holds the frequency on cut cards and band cards alike, so the steps go on with the
    // frequency.
    filter_card_set_selected(c, 0);
    step_controls_select(sec->steps, c);
}

// One shape word fills two rows of a cut card, family and slope. Row 0 is left to show_cut_freq,
// since the frequency has a word of its own.
void show_shape(eq_section *sec, int card, eq_band *band, uint16_t word) {
    const filter_shape_texts t = filter_shape_text(word);
    if (Obj *c = sec->cards[card]) {
        filter_card_set_row(c, 1, t.family);
        filter_card_set_row(c, 2, t.slope);
    }
    if (band) eq_band_set_shape(band, word);
}

void show_cut_freq(eq_section *sec, int card, eq_band *band, ParamId id) {
    if (Obj *c = sec->cards[card]) filter_card_set_row(c, 0, param_value_text(id).c_str());
    if (band) eq_band_set_freq(band, param_value(id));
}

// A band's frequency, gain or Q: its card's row and the graph's band; the kind word shows nothing.
void show_band_word(eq_section *sec, ParamId id, int slot) {
    // Bands lie one after another, EQ_BAND_WORDS words each: the quotient is the band, the
    // remainder the word within it. Taking off EQ_BAND_FREQ makes the frequency row 0, so a word
    // before it comes out negative and is dropped. The gain of the second band gives k = 1 and row
    // 1.
    const int k = (slot - sec->block.band0) / EQ_BAND_WORDS;
    const int row = (slot - sec->block.band0) % EQ_BAND_WORDS - EQ_BAND_FREQ;
    if (row < 0 || k >= sec->block.bands) return;
    if (Obj *c = sec->cards[EQ_FIRST_BAND_CARD + k])
        filter_card_set_row(c, row, param_value_text(id).c_str());
    eq_band *b = sec->graph ? eq_graph_get_band(sec->graph, k) : nullptr;
    if (!b) return;
    const double v = param_value(id);
    if (row == 0) eq_band_set_freq(b, v);
    if (row == 1) eq_band_set_gain(b, v);
    if (row == 2) eq_band_set_q(b, v);
}

// Null until the graph is built; show_shape and show_cut_freq then update the card alone.
eq_band *low_cut(const eq_section *sec) {
    return sec->graph ? eq_graph_get_low_cut(sec->graph) : nullptr;
}
eq_band *high_cut(const eq_section *sec) {
    return sec->graph ? eq_graph_get_high_cut(sec->graph) : nullptr;
}

} // namespace

void eq_section_init(eq_section *sec, int group, const int *strip, step_controls *steps) {
    sec->group = group;
    sec->block = strip_eq_of(group);
    sec->strip = strip;
    sec->steps = steps;
    sec->card_count = EQ_FIRST_BAND_CARD + sec->block.bands;
}

Obj *eq_section_build_graph(eq_section *sec, Obj *parent, color_t bg, const char *prefix) {
    Obj *g = eq_graph_create(parent, EQ_DEFAULT_X_TICKS, EQ_DEFAULT_X_TICK_COUNT, EQ_DEFAULT_Y_TICKS,
                             EQ_DEFAULT_Y_TICK_COUNT);
    g->setObjectName(part_name(prefix, "graph"));
    obj_set_size(g, LV_PCT(100), LV_PCT(100));
    obj_set_flex_grow(g, 1);
    obj_set_style_bg_color(g, bg, LV_PART_MAIN);
    eq_graph_set_curve_color(g, palette_main(LV_PALETTE_RED));
    obj_set_style_text_font(g, font_montserrat(14), LV_PART_MAIN);
    // Added in band order, so that graph index k is also the band number in the slot arithmetic.
    // The figures here and for the cuts are start values that stand until the strip's words are
    // shown.
    for (int k = 0; k < sec->block.bands; ++k)
        eq_graph_add_band(g, 1000, 0, 1);
    eq_graph_add_low_cut(g, 23, 8);
    eq_graph_add_high_cut(g, 16000, 9);
    sec->graph = g;
    return g;
}

void eq_section_build_buttons(eq_section *sec, Obj *parent, const char *prefix) {
    sec->reset_btn = step_framed_button(parent, &sec->reset_label, "复位", nullptr);
    sec->bypass_btn = step_framed_button(parent, &sec->bypass_label, "直通", nullptr);
    sec->reset_btn->setObjectName(part_name(prefix, "reset"));
    sec->bypass_btn->setObjectName(part_name(prefix, "bypass"));
    obj_add_flag(sec->bypass_btn, LV_OBJ_FLAG_CHECKABLE);
    obj_set_style_bg_color(sec->bypass_btn, STEP_BUTTON_PRESSED, LV_PART_MAIN | LV_STATE_CHECKED);
}

Obj *eq_section_build_card(eq_section *sec, Obj *parent, int k, const char *prefix) {
    if (k < 0 || k >= EQ_SECTION_MAX_CARDS) return nullptr;
    Obj *c = filter_card_create(parent);
    obj_set_style_text_font(c, ui_font_20, LV_PART_MAIN);
    obj_set_style_text_font(c, ui_font_24, LV_PART_ITEMS);
    // Band titles count from 1 while the object name keeps the card index: card 2 is titled "1"
    // but named "<prefix>.card2".
    if (k == EQ_HPF_CARD)
        filter_card_set_title(c, "高通");
    else if (k == EQ_LPF_CARD)
        filter_card_set_title(c, "低通");
    else
        filter_card_set_title(c, std::to_string(k - EQ_FIRST_BAND_CARD + 1).c_str());
    c->setObjectName(part_name(prefix, "card") + QString::number(k));
    sec->cards[k] = c;
    return c;
}

// The Chinese texts given at creation serve as the lookup keys. Band cards carry numbers and need
// no translation, and parts that were not built are skipped.
void eq_section_apply_texts(eq_section *sec) {
    if (sec->reset_label) label_set_text(sec->reset_label, lang_lookup("复位"));
    if (sec->bypass_label) label_set_text(sec->bypass_label, lang_lookup("直通"));
    if (sec->cards[EQ_HPF_CARD]) filter_card_set_title(sec->cards[EQ_HPF_CARD], lang_lookup("高通"));
    if (sec->cards[EQ_LPF_CARD]) filter_card_set_title(sec->cards[EQ_LPF_CARD], lang_lookup("低通"));
}

// Call this after the parts are built, since a part that is still null gets no handler. sec is
// handed over as a plain pointer and has to outlive the objects.
void eq_section_add_handlers(eq_section *sec) {
    if (sec->reset_btn) obj_add_event_cb(sec->reset_btn, reset_clicked, LV_EVENT_CLICKED, sec);
    if (sec->bypass_btn) obj_add_event_cb(sec->bypass_btn, bypass_clicked, LV_EVENT_CLICKED, sec);
    if (sec->graph) eq_graph_set_change_cb(sec->graph, band_dragged, sec);
}

void eq_section_add_controls(const eq_section *sec, std::vector<step_control> &controls) {
    const strip_eq_block &b = sec->block;
    controls.push_back(step_cut_card(sec->cards[EQ_HPF_CARD], b.hpf_freq, b.hpf_shape));
    controls.push_back(step_cut_card(sec->cards[EQ_LPF_CARD], b.lpf_freq, b.lpf_shape));
    for (int k = 0; k < b.bands; ++k)
        controls.push_back(step_band_card(sec->cards[EQ_FIRST_BAND_CARD + k], b.band0, k));
}

bool eq_section_show_word(eq_section *sec, int slot, ParamId id, uint16_t word) {
    const strip_eq_block &b = sec->block;
    if (b.bands == 0 || slot < b.on || slot > b.last) return false;
    if (slot == b.on) {
        // True means that the slot belongs to the EQ block, even when there is no object to show
        // it on.
        if (!sec->bypass_btn) return true;
        if (word == 0)
            obj_add_state(sec->bypass_btn, LV_STATE_CHECKED);
        else
            obj_clear_state(sec->bypass_btn, LV_STATE_CHECKED);
    } else if (slot == b.hpf_shape) {
        show_shape(sec, EQ_HPF_CARD, low_cut(sec), word);
    } else if (slot == b.lpf_shape) {
        show_shape(sec, EQ_LPF_CARD, high_cut(sec), word);
    } else if (slot == b.hpf_freq) {
        show_cut_freq(sec, EQ_HPF_CARD, low_cut(sec), id);
    } else if (slot == b.lpf_freq) {
        show_cut_freq(sec, EQ_LPF_CARD, high_cut(sec), id);
    } else if (slot >= b.band0) {
        // The cut slots are matched above, so what is left from band0 upwards is taken as a band
        // word; show_band_word drops those past the last band.
        show_band_word(sec, id, slot);
    }
    return true;
}
