/*
 * Implements a closed box that shows one choice and a popup that offers the rest. Options,
 * selection and symbol live in Dropdown; DropdownList keeps a guarded back pointer, reads them
 * through it on each measure and draw, and adds the row under the finger. A release on the box
 * calls open() or close(); a release on a row goes back through set_selected() and close(), then
 * sends the change event on the box. The free functions at the end cast a plain Obj and forward to
 * these methods.
 */
#include "widgets/lvq/widgets/dropdown.h"

#include "widgets/lvq/display.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/indev.h"
#include "widgets/lvq/obj_p.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace lvq {

// ---------------------------------------------------------------- dropdown

Dropdown::Dropdown(Obj *parent) : Obj(parent) {
    set_default_size(LV_DPI_DEF, LV_SIZE_CONTENT);
    flags &= ~LV_OBJ_FLAG_SCROLLABLE;
    flags |= LV_OBJ_FLAG_SCROLL_ON_FOCUS | LV_OBJ_FLAG_CLICKABLE;
    // symbol_ and the three default options make a new dropdown drawable before the caller sets
    // anything; list_ is still null here, so options_changed() refreshes just the box.
    symbol_ = ImgSrc(LV_SYMBOL_DOWN);
    set_options("Option 1\nOption 2\nOption 3");
}

Dropdown::~Dropdown() {
    // The DELETE handler normally removes the list first and nulls list_, so this covers
    // destruction without that event. list_ is a QPointer and also turns null when the screen has
    // already destroyed the list.
    if (list_) delete list_.data(); // the list lives on the screen, not among our children
}

void Dropdown::theme_apply() {
    obj_add_style(this, theme::card(), LV_PART_MAIN);
    obj_add_style(this, theme::pad_small(), LV_PART_MAIN);
    obj_add_style(this, theme::pressed(), LV_PART_MAIN | LV_STATE_PRESSED);
    obj_add_style(this, theme::ddlist_flip(), LV_PART_INDICATOR | LV_STATE_CHECKED);
}

// Rebuilds what is derived from opts_. options() returns a pointer into options_utf8_, so a
// pointer obtained earlier must not be used after this runs. The selection is clamped to the last
// option: with 3 options left, an index of 5 becomes 2, and with none it becomes 0.
void Dropdown::options_changed() {
    options_utf8_ = opts_.join(QLatin1Char('\n')).toStdString();
    if (sel_ >= opts_.size()) sel_ = opts_.isEmpty() ? 0 : static_cast<uint32_t>(opts_.size() - 1);
    obj_mark_layout_as_dirty(this);
    update();
    if (list_) {
        obj_mark_layout_as_dirty(list_);
        list_->update();
    }
}

void Dropdown::set_options(const char *options) {
    opts_ = QString::fromUtf8(options ? options : "").split(QLatin1Char('\n'));
    // Splitting an empty string yields one empty entry, so null and "" are cleared by hand to give
    // zero options instead of one blank row.
    if (options == nullptr || *options == 0) opts_.clear();
    sel_ = 0;
    options_changed();
}

void Dropdown::add_option(const char *option, uint32_t pos) {
    const QString o = QString::fromUtf8(option ? option : "");
    // Any position at or past the end appends, so a very large pos is a valid way to say "last".
    if (pos >= static_cast<uint32_t>(opts_.size()))
        opts_.append(o);
    else
        opts_.insert(static_cast<int>(pos), o);
    options_changed();
}

void Dropdown::clear_options() {
    opts_.clear();
    sel_ = 0;
    options_changed();
}

// An index out of range leaves the selection as it was. No event is sent from here; VALUE_CHANGED
// comes from the list's release handler, so a selection made by code stays silent.
void Dropdown::set_selected(uint32_t idx) {
    if (idx >= static_cast<uint32_t>(opts_.size())) return;
    sel_ = idx;
    update();
    if (list_) list_->update();
}

void Dropdown::set_text(const char *text) {
    // A null text returns the box to showing the selected option, while "" counts as a fixed text
    // and shows an empty box. That is why a separate flag is kept.
    has_text_ = text != nullptr;
    text_ = QString::fromUtf8(text ? text : "");
    update();
}

void Dropdown::set_symbol(const ImgSrc &symbol) {
    symbol_ = symbol;
    update();
}

bool Dropdown::is_open() const {
    return list_ && !list_->has_flag(LV_OBJ_FLAG_HIDDEN);
}

// The list is created on first use and afterwards hidden and shown again. Its parent is the
// screen, so it can extend beyond the dropdown's own parent, and it is moved over if the dropdown
// has changed screens since. The steps depend on each other: the box must be laid out before its
// width is copied, and the list laid out before its height can decide the side.
void Dropdown::open() {
    Obj *scr = obj_get_screen(this);
    if (!scr) return;
    if (!list_)
        list_ = lvq::create<DropdownList>(scr, this);
    else if (list_->parent_obj() != scr)
        obj_set_parent(list_, scr);
    obj_clear_flag(list_, LV_OBJ_FLAG_HIDDEN);
    obj_move_foreground(list_);
    obj_update_layout(this);
    obj_set_width(list_, coords().width());
    obj_update_layout(list_);
    // below the dropdown, or above it when the screen has no room below
    const coord_t lh = list_->coords().height();
    const Area &c = coords();
    const Area &s = scr->coords();
    coord_t y = c.y2 + 1;
    // Example: the box covers y 200 to 239 on a screen of 0 to 319 and the list is 130 high. Below
    // it would end at 240 + 130 - 1 = 369, past 319, and above it starts at 200 - 130 = 70, which
    // fits, so y is 70. If neither side fits it stays below; LV_DIR_TOP forces it above without a
    // check.
    if ((dir_ == LV_DIR_TOP) || (y + lh - 1 > s.y2 && c.y1 - lh >= s.y1)) y = c.y1 - lh;
    obj_set_style_align(list_, LV_ALIGN_TOP_LEFT, 0);
    // c and y are display coordinates, while a position counts from inside the parent's border and
    // padding, so the screen's origin, padding and border are taken off.
    obj_set_pos(list_, c.x1 - s.x1 - scr->get_style_pad_left() - scr->get_style_border_width(),
                y - s.y1 - scr->get_style_pad_top() - scr->get_style_border_width());
    // CHECKED on the box activates the ddlist_flip style of the INDICATOR part, which turns the
    // symbol.
    obj_add_state(this, LV_STATE_CHECKED);
    obj_update_layout(list_);
    const Area row = list_->option_area(sel_);
    const coord_t visible = list_->coords().height();
    // option_area() has the scroll offset already subtracted, so it is added back to get the row's
    // place in the content. Taking off half the visible height puts the row near the middle: a row
    // at 150 in a list 100 high scrolls to 100. Rows near the top would give a negative target,
    // hence the max with 0.
    obj_scroll_to_y(list_, std::max<coord_t>(0, row.y1 + obj_get_scroll_y(list_) - visible / 2), LV_ANIM_OFF);
}

// Hides the list without destroying it, because the list's own release handler calls this while it
// is still running.
void Dropdown::close() {
    if (list_) obj_add_flag(list_, LV_OBJ_FLAG_HIDDEN);
    obj_clear_state(this, LV_STATE_CHECKED);
}

Point Dropdown::self_size(coord_t) const {
    // The width is 0 because it does not follow the text; the height is one line, which
    // LV_SIZE_CONTENT turns into the box height.
    return {0, font_get_line_height(get_style_text_font())};
}

Res Dropdown::class_event(Event &e) {
    // Res::Inv from the base handler ends processing at once, before any member is used again.
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    switch (e.code) {
    case LV_EVENT_RELEASED:
        // A release that ends a scroll gesture is not a tap and must not toggle the list.
        if (indev_get_scroll_obj(indev_get_act()) == nullptr) {
            if (is_open())
                close();
            else
                open();
        }
        break;
    case LV_EVENT_DEFOCUSED:
    case LV_EVENT_LEAVE:
        close();
        break;
    case LV_EVENT_DELETE:
        if (list_) {
            // The list is a child of the screen, so deleting the dropdown does not take it along.
            // Clearing list_ keeps later code, including the destructor, from using it.
            obj_del(list_);
            list_ = nullptr;
        }
        break;
    case LV_EVENT_DRAW_MAIN: {
        DrawCtx *ctx = event_get_draw_ctx(&e);
        Area ca;
        obj_get_content_coords(this, &ca);
        // Painting uses coordinates relative to the object's own top-left corner, so the content
        // area is shifted from display to local coordinates.
        area_move(&ca, -coords().x1, -coords().y1);
        DrawLabelDsc d;
        draw_label_dsc_init(&d);
        obj_init_draw_label_dsc(this, LV_PART_MAIN, &d);
        d.flag = LV_TEXT_FLAG_EXPAND;
        const QString txt = has_text_ ? text_ : selected_str();
        const coord_t lh = font_get_line_height(d.font);
        // Centres one text line vertically: with a content height of 40 and a line height of 16
        // the text starts 12 below the content top. Areas include their last pixel, hence the - 1.
        Area ta{ca.x1, ca.y1 + (ca.height() - lh) / 2, ca.x2, ca.y1 + (ca.height() - lh) / 2 + lh - 1};
        d.align = LV_TEXT_ALIGN_LEFT;
        draw_label(ctx, &d, &ta, txt);
        // the symbol at the right end, rotated by the INDICATOR's transform angle (open: 180 degrees)
        if (symbol_.type() == ImgSrc::Type::None) break;
        const coord_t angle = get_style_transform_angle(LV_PART_INDICATOR);
        coord_t sw = 0, sh = 0;
        if (symbol_.type() == ImgSrc::Type::Symbol) {
            sw = txt_get_width(QString::fromUtf8(symbol_.text()), d.font, 0);
            sh = lh;
        } else if (!img_decoder_get_info(symbol_, &sw, &sh)) {
            // Without picture information there is no size to place the symbol with, so it is left
            // out; the text is already drawn by then.
            break;
        }
        const Area sa{ca.x2 - sw + 1, ca.y1 + (ca.height() - sh) / 2, ca.x2,
                      ca.y1 + (ca.height() - sh) / 2 + sh - 1};
        if (symbol_.type() == ImgSrc::Type::Symbol) {
            QPainter &p = *ctx->painter;
            p.save();
            // Turns the painter around the symbol's centre. Edges are inclusive, so x1 = 10 and x2
            // = 19 give (10 + 19 + 1) / 2 = 15. The angle is in tenths of a degree, 1800 being
            // half a turn, and save/restore keeps the rotation from affecting later drawing.
            p.translate((sa.x1 + sa.x2 + 1) / 2.0, (sa.y1 + sa.y2 + 1) / 2.0);
            p.rotate(angle / 10.0);
            p.translate(-(sa.x1 + sa.x2 + 1) / 2.0, -(sa.y1 + sa.y2 + 1) / 2.0);
            draw_label(ctx, &d, &sa, QString::fromUtf8(symbol_.text()));
            p.restore();
        } else {
            DrawImgDsc id;
            draw_img_dsc_init(&id);
            obj_init_draw_img_dsc(this, LV_PART_INDICATOR, &id);
            // Pictures take their rotation through the draw descriptor, so the painter is not
            // turned for them.
            id.angle = static_cast<int16_t>(angle);
            draw_img(ctx, &id, &sa, symbol_);
        }
        break;
    }
    default:
        break;
    }
    return Res::Ok;
}

// ---------------------------------------------------------------- list

DropdownList::DropdownList(Obj *parent, Dropdown *owner) : Obj(parent), owner_(owner) {
    set_default_size(LV_DPI_DEF, LV_SIZE_CONTENT);
    flags &= ~LV_OBJ_FLAG_CLICK_FOCUSABLE; // pressing the list must not defocus (close) the dropdown
    flags |= LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_HIDDEN;
}

void DropdownList::theme_apply() {
    obj_add_style(this, theme::card(), LV_PART_MAIN);
    obj_add_style(this, theme::line_space_large(), LV_PART_MAIN);
    obj_add_style(this, theme::pad_small(), LV_PART_MAIN);
    obj_add_style(this, theme::scrollbar(), LV_PART_SCROLLBAR);
    obj_add_style(this, theme::scrollbar_scrolled(), LV_PART_SCROLLBAR | LV_STATE_SCROLLED);
    obj_add_style(this, theme::bg_color_white(), LV_PART_SELECTED);
    obj_add_style(this, theme::bg_color_primary(), LV_PART_SELECTED | LV_STATE_CHECKED);
    obj_add_style(this, theme::pressed(), LV_PART_SELECTED | LV_STATE_PRESSED);
    // The height follows the content up to this limit; longer lists scroll.
    obj_set_style_max_height(this, LV_DPI_DEF * 2, 0);
}

Point DropdownList::self_size(coord_t) const {
    if (!owner_) return {0, 0};
    Point s;
    // Measures the joined options without a wrapping width, so one option stays one line and the
    // content height agrees with the rows of option_area().
    txt_get_size(&s, owner_->options(), get_style_text_font(), get_style_text_letter_space(),
                 get_style_text_line_space(), LV_COORD_MAX, LV_TEXT_FLAG_EXPAND);
    return s;
}

Area DropdownList::option_area(uint32_t idx) const {
    const coord_t lh = font_get_line_height(get_style_text_font());
    const coord_t ls = get_style_text_line_space();
    Area ca;
    obj_get_content_coords(this, &ca);
    area_move(&ca, -coords().x1, -coords().y1);
    // Rows touch each other, each taking half the line space above and below its text. With line
    // height 16, line space 10, content top 8 and no scrolling, row 0 covers 3 to 28 and row 1
    // covers 29 to 54, so a press between two texts still hits a row.
    const coord_t y1 = ca.y1 - in().scroll_y + static_cast<coord_t>(idx) * (lh + ls) - ls / 2;
    return {0, y1, coords().width() - 1, y1 + lh + ls - 1};
}

int32_t DropdownList::option_at(const Point &p) const {
    if (!owner_) return -1;
    // Just y is compared, so a press in the side padding counts for its row.
    const coord_t ly = p.y - coords().y1;
    for (uint32_t i = 0; i < owner_->option_cnt(); ++i) {
        const Area a = option_area(i);
        if (ly >= a.y1 && ly <= a.y2) return static_cast<int32_t>(i);
    }
    return -1;
}

Res DropdownList::class_event(Event &e) {
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    switch (e.code) {
    case LV_EVENT_PRESSED:
    case LV_EVENT_PRESSING: {
        Point p;
        indev_get_point(indev_get_act(), &p);
        const int32_t o = option_at(p);
        // PRESSING repeats while the finger is down, so a repaint is requested only when the row
        // under it changes.
        if (o != pressed_) {
            pressed_ = o;
            update();
        }
        break;
    }
    case LV_EVENT_PRESS_LOST:
        pressed_ = -1;
        update();
        break;
    case LV_EVENT_RELEASED: {
        // The row is copied and the highlight cleared first, so a release that ends a scroll or
        // lies outside the rows also leaves no row marked.
        const int32_t o = pressed_;
        pressed_ = -1;
        update();
        if (indev_get_scroll_obj(indev_get_act()) || o < 0 || !owner_) break;
        // The selection is stored and the list closed before the event goes out, so handlers see
        // the final state. Picking the current option again sends the event too. dd is a guarded
        // pointer and is tested again after close().
        QPointer<Dropdown> dd = owner_.data();
        dd->set_selected(static_cast<uint32_t>(o));
        dd->close();
        if (dd && event_send(dd, LV_EVENT_VALUE_CHANGED) == Res::Inv) return Res::Inv;
        break;
    }
    case LV_EVENT_DRAW_MAIN: {
        if (!owner_) break;
        DrawCtx *ctx = event_get_draw_ctx(&e);
        const uint32_t sel = owner_->selected();
        // the selected option's box, then the pressed one
        for (int pass = 0; pass < 2; ++pass) {
            const int32_t idx = pass == 0 ? static_cast<int32_t>(sel) : pressed_;
            // Skips the pass when no row is pressed (-1) or when there are no options, as sel is
            // then 0 and the count is 0.
            if (idx < 0 || idx >= static_cast<int32_t>(owner_->option_cnt())) continue;
            const state_t saved = state;
            // Style lookup depends on the object's state, so CHECKED or PRESSED is set just for
            // the lookup and restored before drawing. These match the SELECTED styles added in
            // theme_apply().
            state = static_cast<state_t>(pass == 0 ? (state | LV_STATE_CHECKED) : (state | LV_STATE_PRESSED));
            DrawRectDsc d;
            obj_init_draw_rect_dsc(this, LV_PART_SELECTED, &d);
            state = saved;
            const Area a = option_area(static_cast<uint32_t>(idx));
            draw_rect(ctx, &d, &a);
        }
        Area ca;
        obj_get_content_coords(this, &ca);
        area_move(&ca, -coords().x1, -coords().y1);
        DrawLabelDsc d;
        draw_label_dsc_init(&d);
        obj_init_draw_label_dsc(this, LV_PART_MAIN, &d);
        d.flag = LV_TEXT_FLAG_EXPAND;
        const coord_t lh = font_get_line_height(d.font);
        for (uint32_t i = 0; i < owner_->option_cnt(); ++i) {
            // Must use the same row step as option_area(), without its half line space shift, so
            // that each text sits in the middle of its box.
            const coord_t top = ca.y1 - in().scroll_y + static_cast<coord_t>(i) * (lh + d.line_space);
            const Area ta{ca.x1, top, ca.x2, top + lh - 1};
            // A copy per row keeps the selected row's colour from carrying over to the rows after
            // it.
            DrawLabelDsc dd = d;
            if (i == sel) {
                const state_t saved = state;
                state = static_cast<state_t>(state | LV_STATE_CHECKED);
                dd.color = get_style_text_color(LV_PART_SELECTED);
                state = saved;
            }
            draw_label(ctx, &dd, &ta, owner_->option_list()[static_cast<int>(i)]);
        }
        break;
    }
    default:
        break;
    }
    return Res::Ok;
}

// ---------------------------------------------------------------- API

Obj *dropdown_create(Obj *parent) {
    return create<Dropdown>(parent);
}
// Gives null for a null object or another widget type, which turns the setters below into no-ops
// and makes the getters return 0, false or null.
static Dropdown *dd(Obj *o) {
    return dynamic_cast<Dropdown *>(o);
}
static const Dropdown *dd(const Obj *o) {
    return dynamic_cast<const Dropdown *>(o);
}
void dropdown_set_options(Obj *obj, const char *options) {
    if (auto *d = dd(obj)) d->set_options(options);
}
void dropdown_set_options_static(Obj *obj, const char *options) {
    // The text is converted into the widget's own strings, so the caller's buffer need not outlive
    // the call here either.
    dropdown_set_options(obj, options);
}
void dropdown_add_option(Obj *obj, const char *option, uint32_t pos) {
    if (auto *d = dd(obj)) d->add_option(option, pos);
}
void dropdown_clear_options(Obj *obj) {
    if (auto *d = dd(obj)) d->clear_options();
}
void dropdown_set_selected(Obj *obj, uint16_t idx) {
    if (auto *d = dd(obj)) d->set_selected(idx);
}
uint16_t dropdown_get_selected(const Obj *obj) {
    const auto *d = dd(obj);
    return d ? static_cast<uint16_t>(d->selected()) : 0;
}
uint16_t dropdown_get_option_cnt(const Obj *obj) {
    const auto *d = dd(obj);
    return d ? static_cast<uint16_t>(d->option_cnt()) : 0;
}
void dropdown_get_selected_str(const Obj *obj, char *buf, uint32_t buf_size) {
    if (!buf || buf_size == 0) return;
    const auto *d = dd(obj);
    const QByteArray s = d ? d->selected_str().toUtf8() : QByteArray();
    // Cuts by bytes and leaves room for the terminator: a buffer of 5 receives "Opti" from "Option
    // 1". An object that is no dropdown yields an empty string.
    const size_t n = std::min<size_t>(static_cast<size_t>(s.size()), buf_size - 1);
    std::memcpy(buf, s.constData(), n);
    buf[n] = 0;
}
void dropdown_set_text(Obj *obj, const char *text) {
    if (auto *d = dd(obj)) d->set_text(text);
}
void dropdown_set_symbol(Obj *obj, const ImgSrc &symbol) {
    if (auto *d = dd(obj)) d->set_symbol(symbol);
}
void dropdown_set_dir(Obj *obj, dir_t dir) {
    if (auto *d = dd(obj)) d->set_dir(dir);
}
void dropdown_open(Obj *obj) {
    if (auto *d = dd(obj)) d->open();
}
void dropdown_close(Obj *obj) {
    if (auto *d = dd(obj)) d->close();
}
bool dropdown_is_open(Obj *obj) {
    auto *d = dd(obj);
    return d && d->is_open();
}
Obj *dropdown_get_list(Obj *obj) {
    auto *d = dd(obj);
    // Null until the dropdown has been opened for the first time, since open() creates the list.
    return d ? d->list() : nullptr;
}

} // namespace lvq
