/*
 * Plots the combined response of a set of filters and lets a touch drag each one by its handle. A
 * change, from a setter or a drag, marks its band dirty and sends the graph its private event,
 * which wakes a paused timer. The timer's recalc refreshes the stale responses, sums them into
 * sum_curve and invalidates the object, and the next paint turns those rows into pixels. Graphs
 * must come from eq_graph_create, which fills the tick tables, registers the event and starts the
 * timer. The graph owns its bands, so a band pointer is good only until the graph's DELETE event.
 */
#include "widgets/eq_graph.h"

#include "widgets/graph_axes.h"
#include "widgets/lvq/color.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/indev.h"
#include "widgets/lvq/style.h"
#include "widgets/ui_toolkit.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace lvq;

// Keep the values ascending: the first and last entries are drawn as the solid sides of the frame,
// the others as dashed lines. Each graph works on its own copy, in which layout fills the pixel
// positions. The table does not set the frequency range, because eq_columns_build gets only the
// plot width.
const eq_tick EQ_DEFAULT_X_TICKS[EQ_DEFAULT_X_TICK_COUNT] = {
    {14, "Hz", 0, 0},   {20, "20", 0, 0}, {30, "", 0, 0},       {40, "", 0, 0},       {50, "50", 0, 0},
    {60, "", 0, 0},     {70, "", 0, 0},   {80, "", 0, 0},       {90, "", 0, 0},       {100, "100", 0, 0},
    {200, "200", 0, 0}, {300, "", 0, 0},  {400, "", 0, 0},      {500, "500", 0, 0},   {600, "", 0, 0},
    {700, "", 0, 0},    {800, "", 0, 0},  {900, "", 0, 0},      {1000, "1K", 0, 0},   {2000, "2K", 0, 0},
    {3000, "", 0, 0},   {4000, "", 0, 0}, {5000, "5K", 0, 0},   {6000, "", 0, 0},     {7000, "", 0, 0},
    {8000, "", 0, 0},   {9000, "", 0, 0}, {10000, "10K", 0, 0}, {20000, "20K", 0, 0}, {24000, "", 0, 0}};

// The first and last values become y_min and y_max in eq_graph_create, so this table does set the
// scale, here -12 to +12 dB.
const eq_tick EQ_DEFAULT_Y_TICKS[EQ_DEFAULT_Y_TICK_COUNT] = {
    {-12, "dB", 0, 0}, {-9, "", 0, 0},  {-6, "-6", 0, 0}, {-3, "", 0, 0},   {0, "0", 0, 0},
    {3, "", 0, 0},     {6, "+6", 0, 0}, {9, "", 0, 0},    {12, "+12", 0, 0}};

namespace {

// Colours are raw RGB565, as the plot picture needs them: 0xF800 is full red, 0x001F full blue and
// 0x07E0 full green. Opacities run to 255, so 153 is 60 %.
constexpr color_t GRID_FRAME = 0x738E;
constexpr color_t GRID_DASH = 0x4A49;
constexpr color_t SELECTED_CURVE = 0x4A49;
constexpr opa_t SELECTED_FILL_OPA = 127;
constexpr color_t LOW_CUT_COLOR = 0xF800;
constexpr color_t HIGH_CUT_COLOR = 0x001F;
constexpr color_t BAND_COLOR = 0xFB37;
constexpr color_t SELECTED_COLOR = 0x07E0;
constexpr opa_t BAND_OPA = 153;
constexpr color_t INFO_COLOR = 0xFB37;
constexpr opa_t INFO_OPA = 76;
// The 66 in info_box is this width plus 2; change both together or the box moved to the left of a
// handle lands in the wrong place.
constexpr int32_t INFO_WIDTH = 64;

// Gives null for a null pointer and for an object of another class, which is how the public
// functions turn such calls into no-ops. The const_cast lets one helper serve const and non-const
// callers.
EqGraph *as_graph(const Obj *obj) {
    return const_cast<EqGraph *>(dynamic_cast<const EqGraph *>(obj));
}

// round(100 x) as a change key; out-of-range values still give a stable key.
int32_t key_of(double v) {
    // NaN needs its own key, since rounding it to an integer is undefined. INT32_MIN lies outside
    // the clamped range, so it cannot collide with the key of a number.
    if (std::isnan(v)) return INT32_MIN;
    return static_cast<int32_t>(std::round(std::clamp(100.0 * v, -2.0e9, 2.0e9)));
}

const Font *obj_font(const Obj *obj) {
    const Font *f = obj->get_style_text_font();
    return f ? f : font_default();
}

void recalc_timer_cb(Timer *t) {
    if (auto *g = static_cast<EqGraph *>(t->user_data)) g->recalc();
}

// Sizes the response to the present columns, one entry each, before the filter functions write
// through the raw pointer. Gain and q count only for a peak band, shape only for a cut.
void compute_response(EqGraph *g, eq_band *b) {
    const int32_t n = static_cast<int32_t>(g->columns.size());
    b->response.assign(static_cast<size_t>(n), 0);
    if (b->kind == EQ_BAND_PEAK)
        eq_peak_response(g->columns.data(), n, b->frequency, b->gain, b->q, b->response.data());
    else
        eq_cut_response(g->columns.data(), n, b->kind, b->frequency, b->shape, b->response.data());
    b->dirty = 0;
}

// The setters report whether they changed anything, so that a drag tells the page only real changes.
bool set_freq(eq_band *b, double f) {
    // Changes below the key's resolution are dropped: 1000.001 and 1000 both give 100000. Value
    // and key are stored together, so a slow drift still registers once it reaches the next
    // hundredth.
    const int32_t k = key_of(f);
    if (!b || k == b->freq_key) return false;
    b->frequency = f;
    b->freq_key = k;
    b->dirty = 1;
    if (EqGraph *g = as_graph(b->graph)) g->request();
    return true;
}

bool set_gain(eq_band *b, double gain) {
    const int32_t k = key_of(gain);
    if (!b || k == b->gain_key) return false;
    b->gain = gain;
    b->gain_key = k;
    b->dirty = 1;
    if (EqGraph *g = as_graph(b->graph)) g->request();
    return true;
}

} // namespace

EqGraph::EqGraph(Obj *parent) : Obj(parent) {
    set_default_size(304, 140);
}

EqGraph::~EqGraph() {
    // A graph freed without its DELETE event (a Display torn down by Qt) must not leave its timer.
    if (timer) timer_del(timer);
    timer = nullptr;
}

// Rows count upward from the plot bottom while y counts downward, hence the subtraction. A cut has
// no gain of its own, so its handle rides on the 0 dB line.
Point EqGraph::handle_center(const eq_band *b) const {
    const double gain = b->kind == EQ_BAND_PEAK ? b->gain : 0.0;
    return {x0 + eq_column_of(b->frequency, plot_w), y0 + plot_h - eq_row_of(gain, y_min, y_max, plot_h)};
}

// Goes through class_event, which sets the graph's dirty flag and resumes the timer. While
// change_event is still 0 the request has no such effect.
void EqGraph::request() {
    event_send(this, change_event);
}

// Places the plot inside the margins and label space. With a 24 x 16 label box, margins of 2 and a
// 304 x 140 object, x0 is 30, y0 is 10, and the plot is 264 x 112. Half a label height stays free
// at the top and right for labels centred on the outermost ticks.
void EqGraph::layout(bool full) {
    const Font *font = obj_font(this);
    Point sz;
    txt_get_size(&sz, "888", font, get_style_text_letter_space(), 0, LV_COORD_MAX, LV_TEXT_FLAG_NONE);
    label_w = sz.x;
    label_h = sz.y;
    // Before the first layout pass the size is the one the style asks for.
    coord_t w = obj_get_width(this), h = obj_get_height(this);
    if (w <= 0 && h <= 0 && !full) {
        // Must match the size set in eq_graph_create; the full layout on SIZE_CHANGED replaces
        // these numbers with the real ones.
        w = 304;
        h = 140;
    }
    x0 = margin_left + label_w + label_gap;
    y0 = margin_top + label_h / 2;
    plot_w = w - label_h / 2 - margin_right - x0;
    plot_h = h - y0 - label_h - margin_bottom;
    zero_row = eq_row_of(0.0, y_min, y_max, plot_h);
    eq_columns_build(&columns, plot_w);
    eq_x_tick_positions(x_ticks.data(), static_cast<int32_t>(x_ticks.size()), plot_w);
    eq_y_tick_positions(y_ticks.data(), static_cast<int32_t>(y_ticks.size()), plot_h, y_min, y_max);
    // A partial layout sets up the geometry only. The full one marks every filter stale, because
    // the columns were rebuilt and the old responses belong to other frequencies, and recalculates
    // at once instead of waiting for the timer.
    if (!full) return;
    for (eq_band *b : {low_cut.get(), high_cut.get()})
        if (b) b->dirty = 1;
    for (auto &b : bands)
        b->dirty = 1;
    recalc();
}

void EqGraph::recalc() {
    const size_t n = columns.size();
    // The size test matters even for a band that is not dirty: the sum below indexes every
    // response up to n, so each must have exactly n entries.
    auto fresh = [&](eq_band *b) {
        if (b && (b->dirty || b->response.size() != n)) compute_response(this, b);
    };
    fresh(low_cut.get());
    fresh(high_cut.get());
    for (auto &b : bands)
        fresh(b.get());
    ++recalc_count;
    sum_curve.assign(n, 0);
    for (size_t j = 0; j < n; ++j) {
        // Responses are added in hundredths of a dB: 600 and -250 give 350, or +3.5 dB. The 32-bit
        // sum keeps several 16-bit values from overflowing before the conversion to a row.
        int32_t s = 0;
        if (low_cut) s += low_cut->response[j];
        if (high_cut) s += high_cut->response[j];
        for (auto &b : bands)
            s += b->response[j];
        sum_curve[j] = eq_row_of_centi(s, y_min, y_max, plot_h);
    }
    obj_invalidate(this);
    dirty = 0;
    // The timer sleeps until the next request. Clearing dirty just before is what lets that
    // request resume it.
    if (timer) timer_pause(timer);
}

QImage EqGraph::render_plot() const {
    if (plot_w <= 0 || plot_h <= 0) return {};
    // The plot with its one-pixel grid frame: (x0 - 1, y0 - 1) .. (x0 + plot width, y0 + plot height).
    QImage img(plot_w + 2, plot_h + 2, QImage::Format_RGB16);
    img.fill(static_cast<uint>(get_style_bg_color())); // the raw RGB565 pixel
    // Pixel (0, 0) of the picture is the frame corner, one pixel up and left of the plot. Tick
    // positions are relative to the plot, so they get + 1 below.
    const Point origin{coords().x1 + x0 - 1, coords().y1 + y0 - 1};
    DrawLineDsc solid, dashed;
    draw_line_dsc_init(&solid);
    solid.color = GRID_FRAME;
    draw_line_dsc_init(&dashed);
    dashed.color = GRID_DASH;
    dashed.dash_width = 4;
    dashed.dash_gap = 5;
    const int32_t nx = static_cast<int32_t>(x_ticks.size()), ny = static_cast<int32_t>(y_ticks.size());
    for (int32_t k = 0; k < nx; ++k) {
        const coord_t x = x_ticks[k].position + 1;
        draw_line_rgb16(&img, origin, k == 0 || k == nx - 1 ? &solid : &dashed, Point{x, 1},
                        Point{x, plot_h + 1});
    }
    for (int32_t k = 0; k < ny; ++k) {
        const coord_t y = y_ticks[k].position + 1;
        const bool edge = k == 0 || k == ny - 1;
        draw_line_rgb16(&img, origin, edge ? &solid : &dashed, Point{edge ? 0 : 1, y},
                        Point{edge ? plot_w + 2 : plot_w + 1, y});
    }
    eq_canvas cv;
    cv.px = reinterpret_cast<uint16_t *>(img.bits());
    // The stride is in pixels and comes from bytesPerLine because QImage pads its rows to 4 bytes:
    // a picture 267 pixels wide takes 536 bytes a row, a stride of 268.
    cv.stride = static_cast<int32_t>(img.bytesPerLine() / 2);
    cv.ox = x0 - 1;
    cv.oy = y0 - 1;
    // The inclusive clip rectangle covers the plot alone, so the curves cannot paint over the
    // frame.
    cv.cx1 = x0;
    cv.cy1 = y0;
    cv.cx2 = x0 + plot_w - 1;
    cv.cy2 = y0 + plot_h - 1;
    eq_draw_curve(cv, sum_curve.data(), static_cast<int32_t>(sum_curve.size()), x0, y0, plot_h, zero_row,
                  curve_color, fill_opa);
    // The dragged filter's own curve goes over the sum. Its response can be out of step with the
    // columns until the next recalc, and is then left out.
    if (selected && selected->response.size() == columns.size()) {
        std::vector<int16_t> rows(selected->response.size());
        for (size_t j = 0; j < rows.size(); ++j)
            rows[j] = eq_row_of_centi(selected->response[j], y_min, y_max, plot_h);
        eq_draw_curve(cv, rows.data(), static_cast<int32_t>(rows.size()), x0, y0, plot_h, zero_row,
                      SELECTED_CURVE, SELECTED_FILL_OPA);
    }
    return img;
}

void EqGraph::draw(DrawCtx *ctx) {
    QPainter &p = *ctx->painter;
    const QImage plot = render_plot();
    if (!plot.isNull()) p.drawImage(QPoint(x0 - 1, y0 - 1), plot);

    DrawLabelDsc label;
    obj_init_draw_label_dsc(this, LV_PART_MAIN, &label);
    label.font = obj_font(this);
    label.color = 0xFFFF;
    const coord_t lh = label_h;
    graph_draw_axis_labels(ctx, label, x_ticks, y_ticks, margin_left, label_w, lh, x0, y0, plot_h);

    // handles, clipped to the plot
    if (plot_w <= 0 || plot_h <= 0) return;
    // Handles near an edge are cut off at the plot border. The clip is lifted again before the
    // info box is drawn.
    p.save();
    p.setClipRect(QRect(x0, y0, plot_w, plot_h), Qt::IntersectClip);
    const coord_t r = lh;
    DrawLabelDsc text = label;
    text.align = LV_TEXT_ALIGN_CENTER;
    auto handle = [&](const eq_band *b, color_t color, opa_t opa, const char *txt) {
        if (b == selected) {
            color = SELECTED_COLOR;
            opa = BAND_OPA;
        }
        const Point c = handle_center(b);
        const Area a{c.x - r, c.y - r, c.x + r, c.y + r};
        DrawRectDsc d;
        draw_rect_dsc_init(&d);
        d.radius = LV_RADIUS_CIRCLE;
        d.bg_color = color;
        d.bg_opa = opa;
        draw_rect(ctx, &d, &a);
        ui_draw_label_vcenter(ctx, &text, &a, txt, nullptr);
    };
    if (low_cut) handle(low_cut.get(), LOW_CUT_COLOR, LV_OPA_COVER, "H");
    if (high_cut) handle(high_cut.get(), HIGH_CUT_COLOR, LV_OPA_COVER, "L");
    for (size_t i = 0; i < bands.size(); ++i) {
        char num[16];
        std::snprintf(num, sizeof num, "%d", static_cast<int>(i + 1));
        handle(bands[i].get(), BAND_COLOR, BAND_OPA, num);
    }
    p.restore();

    // the info box next to the dragged handle
    Area box;
    if (!info_box(&box)) return;
    DrawRectDsc d;
    draw_rect_dsc_init(&d);
    d.radius = 3;
    d.bg_color = INFO_COLOR;
    d.bg_opa = INFO_OPA;
    draw_rect(ctx, &d, &box);
    const std::string info = eq_info_text(selected->kind, selected->frequency, selected->gain, selected->q);
    DrawLabelDsc it = label;
    it.align = LV_TEXT_ALIGN_LEFT;
    const Area ta{box.x1 + 4, box.y1, box.x2, box.y2};
    if (selected->kind == EQ_BAND_PEAK)
        draw_label(ctx, &it, &ta, info.c_str());
    else
        ui_draw_label_vcenter(ctx, &it, &ta, info.c_str(), nullptr);
}

// Starts to the right of the handle and slightly below its centre. With a label height of 16 and a
// centre at (100, 60) the box spans x 124 to 187 and y 60 to 107; when that passes the right edge
// it moves 114 left, to 10 to 73.
bool EqGraph::info_box(Area *out) const {
    if (!pressed || !selected) return false;
    const coord_t r = label_h;
    const Point c = handle_center(selected);
    const coord_t text_top = c.y - r + ((2 * r + 1) - label_h) / 2;
    Area box{c.x + r + r / 2, text_top + r / 2, 0, 0};
    box.x2 = box.x1 + INFO_WIDTH - 1;
    box.y2 = box.y1 + 3 * r - 1;
    // kept inside the plot: to the handle's left, or above it
    if (box.x2 > x0 + plot_w - 1) area_move(&box, -(3 * r + 66), 0);
    if (box.y2 > y0 + plot_h - 1) area_move(&box, 0, -(3 * r + 1));
    *out = box;
    return true;
}

// Turns the touch point into filter values, stores them and tells the callback only when a key
// really changed. The early return also protects the column lookup and the division by plot_h.
Res EqGraph::on_pressing() {
    if (!selected || plot_w <= 0 || plot_h <= 0 || columns.empty()) return Res::Ok;
    Point pt;
    indev_get_point(indev_get_act(), &pt);
    const int32_t c = std::clamp(pt.x - coords().x1 - x0 + 1, 0, plot_w - 1);
    // Height above the plot bottom, held inside the plot so that a finger leaving it pins the
    // handle to the edge.
    const int32_t y = std::clamp(coords().y1 + y0 + plot_h - pt.y, 0, plot_h - 1);
    double f = columns[static_cast<size_t>(c)].freq;
    eq_band *b = selected;
    bool changed = false;
    if (b->kind == EQ_BAND_PEAK) {
        // On a -12 to +12 scale with 112 rows, a height of 84 gives -12 + 24 * 84 / 112 = 6 dB.
        const double gain = y_min + (y_max - y_min) * y / plot_h;
        f = std::clamp(f, EQ_FREQ_MIN, EQ_FREQ_MAX);
        changed = set_freq(b, f);
        // The call stands before the || so that it runs even when the frequency has already
        // changed; the other order would skip the gain.
        changed = set_gain(b, gain) || changed;
    } else if (b->kind == EQ_BAND_HIGH_CUT) {
        changed = set_freq(b, std::clamp(f, EQ_FREQ_MIN, EQ_HIGH_CUT_OFF));
    } else {
        changed = set_freq(b, std::clamp(f, EQ_LOW_CUT_OFF, EQ_FREQ_MAX));
    }
    if (!changed || !change_cb) return Res::Ok;
    // The callback may delete the graph. The guarded pointer shows it, and Inv tells the caller
    // not to touch the object again.
    QPointer<Obj> self(this);
    change_cb(this, b, cb_user_data);
    return self ? Res::Ok : Res::Inv;
}

Res EqGraph::class_event(Event &e) {
    if (e.code == change_event && change_event != 0) {
        // Only the first request after a recalc resumes the timer; later ones find the flag set
        // and cost nothing more.
        if (!dirty) {
            dirty = 1;
            if (timer) timer_resume(timer);
        }
        return Res::Ok;
    }
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    switch (e.code) {
    case LV_EVENT_DRAW_POST_END:
        draw(event_get_draw_ctx(&e));
        break;
    case LV_EVENT_SIZE_CHANGED:
        layout(true);
        break;
    case LV_EVENT_PRESSED: {
        Point pt;
        indev_get_point(indev_get_act(), &pt);
        const coord_t px = pt.x - coords().x1, py = pt.y - coords().y1;
        const coord_t r = label_h;
        selected = nullptr;
        // The target is the square around the handle's circle, edges included. Where handles
        // overlap the first one tried wins: low cut, high cut, then bands in the order they were
        // added.
        auto hit = [&](eq_band *b) {
            if (!b || selected) return;
            const Point c = handle_center(b);
            if (px >= c.x - r && px <= c.x + r && py >= c.y - r && py <= c.y + r) selected = b;
        };
        hit(low_cut.get());
        hit(high_cut.get());
        for (auto &b : bands)
            hit(b.get());
        pressed = selected ? 1 : 0;
        obj_invalidate(this);
        break;
    }
    case LV_EVENT_PRESSING:
        return on_pressing();
    case LV_EVENT_RELEASED:
    case LV_EVENT_PRESS_LOST:
        // A lost press ends the drag as a release does, so no info box stays behind.
        selected = nullptr;
        pressed = 0;
        obj_invalidate(this);
        break;
    case LV_EVENT_DELETE:
        if (timer) timer_del(timer);
        timer = nullptr;
        // A raw pointer into the filters freed next, so it is cleared first. The timer is gone by
        // now too, and its null pointer keeps the destructor from deleting it twice.
        selected = nullptr;
        low_cut.reset();
        high_cut.reset();
        bands.clear();
        columns.clear();
        sum_curve.clear();
        x_ticks.clear();
        y_ticks.clear();
        break;
    default:
        break;
    }
    return Res::Ok;
}

// Any kind other than the two cuts goes to the band list. A cut replaces and frees an existing
// one, so the add functions check for that first. Ids start at 1 and are shared by all kinds.
eq_band *EqGraph::new_band(int32_t kind, double freq, double gain, double q, int32_t shape) {
    auto b = std::make_unique<eq_band>();
    b->id = ++band_id_counter;
    b->graph = this;
    b->kind = kind;
    b->frequency = freq;
    b->gain = gain;
    b->q = q;
    b->shape = shape;
    b->freq_key = key_of(freq);
    b->gain_key = key_of(gain);
    b->q_key = key_of(q);
    b->dirty = 1;
    // Taken before the move empties b. The pointer stays valid as the list grows, because the
    // vector holds unique_ptrs and not the bands themselves.
    eq_band *raw = b.get();
    if (kind == EQ_BAND_LOW_CUT)
        low_cut = std::move(b);
    else if (kind == EQ_BAND_HIGH_CUT)
        high_cut = std::move(b);
    else
        bands.push_back(std::move(b));
    request();
    return raw;
}

// ---------------------------------------------------------------- public interface

Obj *eq_graph_create(Obj *parent, const eq_tick *xt, int32_t xn, const eq_tick *yt, int32_t yn) {
    EqGraph *g = create<EqGraph>(parent);
    obj_set_style_pad_all(g, 0, LV_PART_MAIN);
    // render_plot reads this background colour back to fill the plot picture.
    obj_set_style_bg_color(g, 0x0000, LV_PART_MAIN);
    obj_set_style_bg_opa(g, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_border_width(g, 0, LV_PART_MAIN);
    obj_set_style_radius(g, 3, LV_PART_MAIN);
    obj_set_size(g, 304, 140);
    g->fill_opa = 102;
    g->curve_color = palette_main(LV_PALETTE_RED);
    // A table without entries cannot give a range; it falls back to the default like a null one.
    if (!xt || xn <= 0) {
        xt = EQ_DEFAULT_X_TICKS;
        xn = EQ_DEFAULT_X_TICK_COUNT;
    }
    if (!yt || yn <= 0) {
        yt = EQ_DEFAULT_Y_TICKS;
        yn = EQ_DEFAULT_Y_TICK_COUNT;
    }
    g->x_ticks.assign(xt, xt + xn);
    g->y_ticks.assign(yt, yt + yn);
    for (auto *ticks : {&g->x_ticks, &g->y_ticks})
        for (eq_tick &t : *ticks)
            t.label[sizeof t.label - 1] = '\0';
    // The range must be set before layout, which uses it to place the ticks and the zero row.
    g->y_min = g->y_ticks.front().value;
    g->y_max = g->y_ticks.back().value;
    g->layout(false);
    g->change_event = event_register_id();
    g->timer = timer_create(recalc_timer_cb, 100, g);
    return g;
}

// One callback per graph; a later call replaces it and null turns it off. Drags report through it,
// the eq_band setters do not.
void eq_graph_set_change_cb(Obj *obj, eq_graph_change_cb_t cb, void *user_data) {
    if (EqGraph *g = as_graph(obj)) {
        g->change_cb = cb;
        g->cb_user_data = user_data;
    }
}

void eq_graph_set_curve_color(Obj *obj, color_t color) {
    if (EqGraph *g = as_graph(obj)) {
        g->curve_color = color;
        // The colour is applied while painting, so a repaint is enough and no response is
        // recalculated.
        obj_invalidate(g);
    }
}

// Returns the new filter's id, or -1 if the object is no EQ graph or already has a low cut.
int32_t eq_graph_add_low_cut(Obj *obj, double freq, int32_t shape) {
    EqGraph *g = as_graph(obj);
    if (!g || g->low_cut) return -1;
    return g->new_band(EQ_BAND_LOW_CUT, freq, 0.0, 0.0, shape)->id;
}

int32_t eq_graph_add_high_cut(Obj *obj, double freq, int32_t shape) {
    EqGraph *g = as_graph(obj);
    if (!g || g->high_cut) return -1;
    return g->new_band(EQ_BAND_HIGH_CUT, freq, 0.0, 0.0, shape)->id;
}

int32_t eq_graph_add_band(Obj *obj, double freq, double gain, double q) {
    EqGraph *g = as_graph(obj);
    if (!g) return -1;
    return g->new_band(EQ_BAND_PEAK, freq, gain, q, 0)->id;
}

eq_band *eq_graph_get_low_cut(Obj *obj) {
    EqGraph *g = as_graph(obj);
    return g ? g->low_cut.get() : nullptr;
}

eq_band *eq_graph_get_high_cut(Obj *obj) {
    EqGraph *g = as_graph(obj);
    return g ? g->high_cut.get() : nullptr;
}

// The index is the zero-based place in the band list, one less than the number on the handle. It
// is not the id: after two cuts, the first band has id 3 and index 0.
eq_band *eq_graph_get_band(Obj *obj, int32_t index) {
    EqGraph *g = as_graph(obj);
    if (!g || index < 0 || index >= static_cast<int32_t>(g->bands.size())) return nullptr;
    return g->bands[static_cast<size_t>(index)].get();
}

int32_t eq_graph_band_count(Obj *obj) {
    EqGraph *g = as_graph(obj);
    return g ? static_cast<int32_t>(g->bands.size()) : 0;
}

void eq_band_set_freq(eq_band *band, double freq) {
    set_freq(band, freq);
}

void eq_band_set_gain(eq_band *band, double gain) {
    set_gain(band, gain);
}

// Follows the same key rule as frequency and gain: 0.707 and 0.709 both round to 71, so going from
// one to the other changes nothing.
void eq_band_set_q(eq_band *b, double q) {
    const int32_t k = key_of(q);
    if (!b || k == b->q_key) return;
    b->q = q;
    b->q_key = k;
    b->dirty = 1;
    if (EqGraph *g = as_graph(b->graph)) g->request();
}

void eq_band_set_shape(eq_band *b, int32_t shape) {
    // Shape is an integer and is compared directly, without a key.
    if (!b || shape == b->shape) return;
    b->shape = shape;
    b->dirty = 1;
    if (EqGraph *g = as_graph(b->graph)) g->request();
}

double eq_band_get_freq(const eq_band *band) {
    return band ? band->frequency : 0.0;
}

double eq_band_get_gain(const eq_band *band) {
    return band ? band->gain : 0.0;
}

QImage eq_graph_render_plot(Obj *obj) {
    EqGraph *g = as_graph(obj);
    return g ? g->render_plot() : QImage();
}
