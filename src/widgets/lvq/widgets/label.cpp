/*
 * Measures and draws a text, and scrolls it in a loop when it is too wide for a label in circular
 * mode. A change of text, long mode or size makes the label decide again whether to scroll; if so,
 * an endless animation moves an offset and asks for a redraw at each step. The draw handler then
 * paints two copies of the text one loop length apart. Measured sizes are cached, since layout may
 * ask for them repeatedly.
 */
#include "widgets/lvq/widgets/label.h"

#include "widgets/lvq/anim.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/obj_p.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace lvq {

namespace {
// Circular scrolling: LV_DPI_DEF / 3 px per second, with a gap of three spaces between the copies.
constexpr coord_t CIRC_SPEED = LV_DPI_DEF / 3;
constexpr int CIRC_GAP_CHARS = 3;

// Used for both the animation's distance and the second copy's position; the two must agree or the
// loop would jump when it restarts.
coord_t circ_gap(const Font *f) {
    return txt_get_width(QStringLiteral(" "), f, 0) * CIRC_GAP_CHARS;
}
} // namespace

Label::Label(Obj *parent) : Obj(parent) {
    set_default_size(LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    // Not clickable, so a tap on a label inside a button reaches the button.
    flags &= ~(LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
    set_text("Text");
}

Label::~Label() {
    // The animation holds a plain pointer to this label and would go on calling circ_exec with it.
    anim_del(this, circ_exec);
}

void Label::theme_apply() {}

void Label::set_text(const char *t) {
    const QString nt = QString::fromUtf8(t ? t : "");
    // An unchanged text skips the new layout and leaves a running scroll where it is. Null counts
    // as empty text.
    if (nt == text_ && !utf8_.empty()) return;
    text_ = nt;
    utf8_ = t ? t : "";
    obj_mark_layout_as_dirty(this);
    update();
    refresh_circular();
}

void Label::set_long_mode(label_long_mode_t mode) {
    long_mode_ = mode;
    obj_mark_layout_as_dirty(this);
    update();
    refresh_circular();
}

Point Label::self_size(coord_t content_w) const {
    const Font *font = get_style_text_font();
    const coord_t ls = get_style_text_letter_space(), ln = get_style_text_line_space();
    const bool one_line = long_mode_ == LV_LABEL_LONG_SCROLL_CIRCULAR || long_mode_ == LV_LABEL_LONG_SCROLL ||
                          long_mode_ == LV_LABEL_LONG_CLIP;
    // One-line modes measure without a width limit, so content_w has no influence and one cached
    // size serves every width.
    const coord_t max_w = one_line ? LV_COORD_MAX : content_w;
    if (cache_font_ == font && cache_w_ == max_w && cache_ls_ == ls && cache_ln_ == ln &&
        cache_text_ == text_)
        return cache_size_;
    Point s;
    txt_get_size(&s, utf8_.c_str(), font, ls, ln, max_w, one_line ? LV_TEXT_FLAG_EXPAND : LV_TEXT_FLAG_NONE);
    cache_font_ = font;
    cache_w_ = max_w;
    cache_ls_ = ls;
    cache_ln_ = ln;
    cache_text_ = text_;
    cache_size_ = s;
    return s;
}

bool Label::circular_needed() const {
    if (long_mode_ != LV_LABEL_LONG_SCROLL_CIRCULAR) return false;
    const coord_t cw = obj_get_content_width(this);
    // A width of 0 means there is no room to scroll in yet; SIZE_CHANGED brings the check back
    // later. Text that fits exactly doesn't scroll.
    return cw > 0 && txt_get_width(text_, get_style_text_font(), get_style_text_letter_space()) > cw;
}

void Label::circ_exec(void *var, int32_t v) {
    Label *l = static_cast<Label *>(var);
    l->circ_ofs_ = v;
    l->update();
}

void Label::refresh_circular() {
    const bool need = circular_needed();
    // Only a label that neither scrolls nor needs to is left alone. One that still needs to starts
    // over from 0, because its loop length may have changed.
    if (need == circ_running_ && !need) return;
    anim_del(this, circ_exec);
    circ_ofs_ = 0;
    circ_running_ = need;
    if (!need) return;
    const Font *f = get_style_text_font();
    const coord_t dist = txt_get_width(text_, f, get_style_text_letter_space()) + circ_gap(f);
    Anim a;
    anim_init(&a);
    anim_set_var(&a, this);
    anim_set_exec_cb(&a, circ_exec);
    anim_set_values(&a, 0, -dist);
    // Time in milliseconds, so that long and short texts move at the same speed: 120 px at 40 px
    // per second takes 3000.
    anim_set_time(&a, static_cast<uint32_t>(dist) * 1000 / CIRC_SPEED);
    anim_set_repeat_count(&a, LV_ANIM_REPEAT_INFINITE);
    anim_start(&a);
}

Res Label::class_event(Event &e) {
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    if (e.code == LV_EVENT_SIZE_CHANGED) {
        refresh_circular();
    } else if (e.code == LV_EVENT_DRAW_MAIN) {
        DrawCtx *ctx = event_get_draw_ctx(&e);
        DrawLabelDsc d;
        draw_label_dsc_init(&d);
        obj_init_draw_label_dsc(this, LV_PART_MAIN, &d);
        Area ca;
        obj_get_content_coords(this, &ca);
        // Turns the content area into coordinates relative to the label's own top left corner: a
        // label at x 30 with content from x 35 draws from 5.
        area_move(&ca, -coords().x1, -coords().y1);
        d.ofs_y = ofs_y_;
        // A content-sized label is drawn on one line unless a layout (flex grow, grid stretch)
        // gave it its width: then it wraps to that width, as its height was measured.
        if ((coord_is_content(get_style_width()) && !in().size_forced_w) || long_mode_ != LV_LABEL_LONG_WRAP)
            d.flag |= LV_TEXT_FLAG_EXPAND;
        if (circ_running_) {
            // The offsets count from the left edge, so another alignment would shift both copies.
            d.align = LV_TEXT_ALIGN_LEFT;
            d.ofs_x = circ_ofs_;
            draw_label(ctx, &d, &ca, text_);
            // With text 100 wide and a gap of 12, the offset runs from 0 to -112. At the end this
            // copy stands at 0, just where the first one started, so the restart can't be seen.
            d.ofs_x = circ_ofs_ + txt_get_width(text_, d.font, d.letter_space) + circ_gap(d.font);
            draw_label(ctx, &d, &ca, text_);
        } else {
            draw_label(ctx, &d, &ca, text_);
        }
    }
    return Res::Ok;
}

Obj *label_create(Obj *parent) {
    return create<Label>(parent);
}

void label_set_text(Obj *obj, const char *text) {
    if (Label *l = dynamic_cast<Label *>(obj)) l->set_text(text);
}

void label_set_text_fmt(Obj *obj, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The measuring pass uses up ap, so the second pass needs its own copy.
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    // One more than the measured length for the terminator: "abc" gives 3 and a buffer of 4. A
    // formatting error gives a negative n and ends as empty text.
    std::vector<char> buf(static_cast<size_t>(n > 0 ? n : 0) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap2);
    va_end(ap2);
    label_set_text(obj, buf.data());
}

// Copies the text like label_set_text, so the caller's buffer needn't stay alive.
void label_set_text_static(Obj *obj, const char *text) {
    label_set_text(obj, text);
}

// The pointer is into the label's own string and ends with the next change of text or the label
// itself.
const char *label_get_text(const Obj *obj) {
    const Label *l = dynamic_cast<const Label *>(obj);
    return l ? l->text() : "";
}

void label_set_long_mode(Obj *obj, label_long_mode_t mode) {
    if (Label *l = dynamic_cast<Label *>(obj)) l->set_long_mode(mode);
}

void label_set_recolor(Obj *, bool) {}

} // namespace lvq
