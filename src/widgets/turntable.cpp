/*
 * Paints a record, a mask and a tonearm from three pictures shared by all turntables, and moves
 * them by changing two angles and invalidating the widget. Playing starts a swing of the arm; the
 * step that reaches the end value resumes the spin timer, which then advances the record's angle
 * on each tick. Stopping pauses that timer at once and swings the arm back. The spin timer is made
 * in turntable_create, not in the constructor, so code that uses it checks for null.
 */
#include "widgets/turntable.h"

#include "widgets/lvq/anim.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/style.h"

#include <QPainter>

#include <algorithm>

using namespace lvq;

namespace {

// Loaded once for all turntables and kept; a picture that could not be read is tried again by the
// next turntable.
ImgDsc g_record, g_mask, g_tonearm;

void load_picture(ImgDsc *dsc, const char *path) {
    // A picture already held is kept, so later turntables cost no further read.
    if (dsc->image.isNull()) dsc->image = img_cache_get(ImgSrc(path));
}

void load_pictures() {
    load_picture(&g_record, TURNTABLE_RECORD_PATH);
    load_picture(&g_mask, TURNTABLE_MASK_PATH);
    load_picture(&g_tonearm, TURNTABLE_TONEARM_PATH);
}

// The picture's real size, or the size it has on the volume when it could not be read.
coord_t pic_w(const ImgDsc &d, coord_t fallback) {
    return d.image.isNull() ? fallback : d.image.width();
}
coord_t pic_h(const ImgDsc &d, coord_t fallback) {
    return d.image.isNull() ? fallback : d.image.height();
}

// Gives null for a null pointer or another kind of object, which makes play and stop do nothing
// there.
Turntable *as_turntable(Obj *obj) {
    return dynamic_cast<Turntable *>(obj);
}

void spin_cb(Timer *t) {
    auto *tt = static_cast<Turntable *>(t->user_data);
    // From 3580 the sum 3600 wraps to 0 and is stored as 1; later laps run 21, 41 up to 3581, and
    // 3601 wraps to 1 again.
    tt->record_angle = (tt->record_angle + TURNTABLE_SPIN_STEP) % 3600;
    // 0 would draw the record unrotated with a sharper picture than every other step
    if (tt->record_angle == 0) tt->record_angle = 1;
    obj_invalidate(tt);
}

// Two exec callbacks, so that starting one way while the other way runs does not replace it by
// the library's rule (same variable and callback).
void arm_play_exec(void *var, int32_t v) {
    auto *tt = static_cast<Turntable *>(var);
    tt->tonearm_angle = v;
    obj_invalidate(tt);
    // A play swing that a stop overtook still arrives; only a turntable still playing may turn.
    if (v == TURNTABLE_ARM_ON_RECORD && tt->playing && tt->spin_timer) timer_resume(tt->spin_timer);
}

void arm_stop_exec(void *var, int32_t v) {
    auto *tt = static_cast<Turntable *>(var);
    tt->tonearm_angle = v;
    obj_invalidate(tt);
}

// The swing covers 200 tenths, so halfway, at 250 ms, the arm stands at 3500. The end is 3600 and
// not 0 because plain interpolation from 3400 to 0 would turn the arm 340 degrees the other way.
void start_arm(Turntable *tt, anim_exec_xcb_t exec, int32_t from, int32_t to) {
    Anim a;
    anim_init(&a);
    anim_set_var(&a, tt);
    anim_set_exec_cb(&a, exec);
    anim_set_values(&a, from, to);
    anim_set_time(&a, TURNTABLE_ARM_TIME);
    anim_set_path_cb(&a, anim_path_linear);
    anim_set_repeat_count(&a, 1);
    anim_start(&a);
}

void draw_clipped(DrawCtx *ctx, const Area &clip, const Area &area, const DrawImgDsc &d, const ImgDsc &pic) {
    if (pic.image.isNull()) return;
    QPainter &p = *ctx->painter;
    p.save();
    // Intersecting keeps any clip the painter already has; save and restore stop this one from
    // reaching the next picture.
    p.setClipRect(QRect(clip.x1, clip.y1, clip.width(), clip.height()), Qt::IntersectClip);
    draw_img(ctx, &d, &area, ImgSrc(&pic));
    p.restore();
}

} // namespace

const ImgDsc *turntable_record_image() {
    return &g_record;
}
const ImgDsc *turntable_mask_image() {
    return &g_mask;
}
const ImgDsc *turntable_tonearm_image() {
    return &g_tonearm;
}
void turntable_forget_pictures() {
    g_record.image = g_mask.image = g_tonearm.image = QImage();
}

Turntable::Turntable(Obj *parent) : Obj(parent) {
    set_default_size(96, 96);
}

Turntable::~Turntable() {
    free_timer();
}

// Runs from both the delete event and the destructor; the null pointer makes the second call
// harmless. The timer holds a raw pointer to the widget, so it must not outlive it.
void Turntable::free_timer() {
    if (!spin_timer) return;
    timer_del(spin_timer);
    spin_timer = nullptr;
}

// Centres the picture, also when it is larger than the widget: 96 wide with a 240 record gives x1
// = -72 and x2 = 167.
Area Turntable::record_area() const {
    const coord_t w = obj_get_width(this), h = obj_get_height(this);
    const coord_t rw = pic_w(g_record, TURNTABLE_RECORD_SIZE), rh = pic_h(g_record, TURNTABLE_RECORD_SIZE);
    const coord_t x1 = (w - rw) / 2, y1 = (h - rh) / 2;
    return {x1, y1, x1 + rw - 1, y1 + rh - 1};
}

Area Turntable::mask_area() const {
    const coord_t w = obj_get_width(this), h = obj_get_height(this);
    const coord_t mw = pic_w(g_mask, TURNTABLE_MASK_SIZE), mh = pic_h(g_mask, TURNTABLE_MASK_SIZE);
    const coord_t x1 = (w - mw) / 2, y1 = (h - mh) / 2;
    return {x1, y1, x1 + mw - 1, y1 + mh - 1};
}

// Follows the record, not the widget's edge. With the 240 record in a 96 by 96 widget, x1 = -72 +
// 120 + 42 = 90 and y1 = -72 + 2 = -70.
Area Turntable::tonearm_area() const {
    const Area rec = record_area();
    const coord_t x1 = rec.x1 + rec.width() / 2 + TURNTABLE_TONEARM_DX;
    const coord_t y1 = rec.y1 + TURNTABLE_TONEARM_DY;
    return {x1, y1, x1 + pic_w(g_tonearm, TURNTABLE_TONEARM_W) - 1,
            y1 + pic_h(g_tonearm, TURNTABLE_TONEARM_H) - 1};
}

Area Turntable::tonearm_clip() const {
    const Area a = tonearm_area();
    if (tonearm_angle % 3600 == 0) return a;
    // The bounding box of the rotated picture: its four corners turned about the pivot.
    const Point pivot{a.x1 + TURNTABLE_PIVOT_X, a.y1 + TURNTABLE_PIVOT_Y};
    Point corners[4] = {{a.x1, a.y1}, {a.x2, a.y1}, {a.x1, a.y2}, {a.x2, a.y2}};
    // Starts inside out, so the first corner sets all four sides.
    Area box{LV_COORD_MAX, LV_COORD_MAX, LV_COORD_MIN, LV_COORD_MIN};
    for (Point &c : corners) {
        // A zoom of 256 means unscaled, as in draw; angle and pivot must match the drawing too, or
        // the clip would cut off parts of the arm.
        point_transform(&c, tonearm_angle, 256, &pivot);
        box.x1 = std::min(box.x1, c.x);
        box.y1 = std::min(box.y1, c.y);
        box.x2 = std::max(box.x2, c.x);
        box.y2 = std::max(box.y2, c.y);
    }
    return box;
}

// The order is the stacking: mask over record, arm over both. One descriptor serves all three, so
// the angle is set anew before each picture.
void Turntable::draw(DrawCtx *ctx) {
    DrawImgDsc d;
    draw_img_dsc_init(&d);
    d.zoom = 256;
    d.opa = LV_OPA_COVER;

    const Area rec = record_area();
    d.angle = static_cast<int16_t>(record_angle);
    draw_clipped(ctx, rec, rec, d, g_record);

    const Area mask = mask_area();
    d.angle = 0;
    draw_clipped(ctx, mask, mask, d, g_mask);

    const Area arm = tonearm_area();
    d.angle = static_cast<int16_t>(tonearm_angle);
    // Counted from the picture's own corner, whereas tonearm_clip adds the arm's position to the
    // same point.
    d.pivot = {TURNTABLE_PIVOT_X, TURNTABLE_PIVOT_Y};
    draw_clipped(ctx, tonearm_clip(), arm, d, g_tonearm);
}

Res Turntable::class_event(Event &e) {
    // The base class goes first; when it reports the object as invalid, no member may be touched
    // any more.
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    switch (e.code) {
    case LV_EVENT_DRAW_MAIN:
        draw(event_get_draw_ctx(&e));
        break;
    case LV_EVENT_DELETE:
        free_timer();
        break;
    default:
        break;
    }
    return Res::Ok;
}

Obj *turntable_create(Obj *parent) {
    Turntable *tt = create<Turntable>(parent);
    obj_set_style_bg_opa(tt, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_style_border_opa(tt, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_size(tt, 96, 96);
    tt->spin_timer = timer_create(spin_cb, TURNTABLE_SPIN_PERIOD, tt);
    // A new timer would run at once; it has to wait until the arm has arrived.
    timer_pause(tt->spin_timer);
    load_pictures();
    return tt;
}

void turntable_play(Obj *obj) {
    Turntable *tt = as_turntable(obj);
    if (!tt) return;
    // Set before the swing starts, since the arm's last step resumes the spin timer only while
    // this is set.
    tt->playing = 1;
    start_arm(tt, arm_play_exec, TURNTABLE_ARM_REST, TURNTABLE_ARM_ON_RECORD);
}

void turntable_stop(Obj *obj) {
    Turntable *tt = as_turntable(obj);
    if (!tt) return;
    if (tt->spin_timer) timer_pause(tt->spin_timer);
    tt->playing = 0;
    start_arm(tt, arm_stop_exec, TURNTABLE_ARM_ON_RECORD, TURNTABLE_ARM_REST);
}
