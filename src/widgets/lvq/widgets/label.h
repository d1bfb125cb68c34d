/*
 * Declares the text widget and its C-style functions. The label owns its text in two forms that
 * set_text changes together: a QString for drawing and width checks, and UTF-8 for text() and the
 * size measurement.
 */
#pragma once
// lv_label: text sized to its content by default; wraps when its width is fixed or a percentage.
#include "widgets/lvq/obj.h"

#include <QString>

#include <string>

namespace lvq {

enum label_long_mode_t : uint8_t {
    LV_LABEL_LONG_WRAP,
    LV_LABEL_LONG_DOT,
    LV_LABEL_LONG_SCROLL,
    LV_LABEL_LONG_SCROLL_CIRCULAR,
    LV_LABEL_LONG_CLIP,
};

class Label : public Obj {
public:
    explicit Label(Obj *parent);
    ~Label() override;
    void theme_apply() override;
    Res class_event(Event &e) override;
    Point self_size(coord_t content_w) const override;

    void set_text(const char *text);
    const char *text() const { return utf8_.c_str(); }
    const QString &qtext() const { return text_; }
    void set_long_mode(label_long_mode_t mode);
    label_long_mode_t long_mode() const { return long_mode_; }
    // Vertical text offset, read when the label draws (set it in a DRAW_MAIN_BEGIN callback).
    void set_text_offset_y(coord_t y) { ofs_y_ = y; }
    coord_t text_offset_y() const { return ofs_y_; }
    // 0 or negative: how far the circular scroll has moved the text to the left.
    coord_t scroll_offset_x() const { return circ_ofs_; }

private:
    static void circ_exec(void *var, int32_t v);
    void refresh_circular();
    bool circular_needed() const;

    QString text_;
    std::string utf8_;
    label_long_mode_t long_mode_ = LV_LABEL_LONG_WRAP;
    coord_t ofs_y_ = 0;
    coord_t circ_ofs_ = 0;
    // True while the endless animation exists; the draw handler then paints the second copy.
    bool circ_running_ = false;
    // self-size cache
    mutable QString cache_text_;
    // Mutable because self_size is const. The font's address serves only as part of the cache key
    // and is not read through.
    mutable const void *cache_font_ = nullptr;
    mutable coord_t cache_w_ = -1, cache_ls_ = 0, cache_ln_ = 0;
    mutable Point cache_size_{};
};

Obj *label_create(Obj *parent);
void label_set_text(Obj *obj, const char *text);
void label_set_text_fmt(Obj *obj, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void label_set_text_static(Obj *obj, const char *text);
const char *label_get_text(const Obj *obj);
void label_set_long_mode(Obj *obj, label_long_mode_t mode);
void label_set_recolor(Obj *obj, bool en);

} // namespace lvq
