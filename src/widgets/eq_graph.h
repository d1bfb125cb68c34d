#pragma once
// The EQ graph: the summed magnitude response of a channel's low cut, high cut and peaking bands on
// a logarithmic 14 Hz .. 24 kHz axis, each filter evaluated as the mixer's own biquads at 48 kHz per
// plot column. Round handles drag a filter's frequency (and a band's gain); the change callback
// tells the page. Setters only flag work: a 100 ms timer recomputes what changed, so a burst of
// parameter words costs one recalculation. The curves are written pixel by pixel into an RGB565
// picture of the plot.
#include "widgets/graph_math.h"
#include "widgets/lvq/obj.h"
#include "widgets/lvq/timer.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class EqGraph;

struct eq_band {
    int32_t id = 0;
    lvq::Obj *graph = nullptr;
    int32_t kind = EQ_BAND_PEAK;
    double frequency = 0;
    double gain = 0;
    double q = 0;
    int32_t shape = 0;
    std::vector<int16_t> response; // hundredths of a dB per plot column
    int32_t freq_key = 0, gain_key = 0, q_key = 0;
    uint8_t dirty = 0;
};

using eq_graph_change_cb_t = void (*)(lvq::Obj *graph, eq_band *band, void *user_data);

constexpr int32_t EQ_DEFAULT_X_TICK_COUNT = 30;
constexpr int32_t EQ_DEFAULT_Y_TICK_COUNT = 9;
extern const eq_tick EQ_DEFAULT_X_TICKS[EQ_DEFAULT_X_TICK_COUNT];
extern const eq_tick EQ_DEFAULT_Y_TICKS[EQ_DEFAULT_Y_TICK_COUNT];

class EqGraph : public lvq::Obj {
public:
    explicit EqGraph(lvq::Obj *parent);
    ~EqGraph() override;
    lvq::Res class_event(lvq::Event &e) override;

    eq_graph_change_cb_t change_cb = nullptr;
    void *cb_user_data = nullptr;
    int32_t band_id_counter = 0;
    uint8_t fill_opa = 102;
    lvq::color_t curve_color = 0;
    int32_t margin_left = 2, margin_top = 2, margin_right = 2, margin_bottom = 2;
    int32_t label_w = 0, label_h = 0;
    int32_t label_gap = 4;
    int32_t x0 = 0, y0 = 0;
    int32_t plot_w = 0, plot_h = 0;
    int32_t zero_row = 0;
    double y_min = -12, y_max = 12;
    double ln_f_max = EQ_LN_F_MAX, ln_f_min = EQ_LN_F_MIN;
    std::vector<eq_column> columns;
    std::vector<eq_tick> x_ticks, y_ticks;
    std::unique_ptr<eq_band> low_cut, high_cut;
    std::vector<std::unique_ptr<eq_band>> bands;
    std::vector<int16_t> sum_curve; // rows upward from the plot bottom
    uint8_t dirty = 0;
    lvq::event_code_t change_event = 0;
    lvq::Timer *timer = nullptr;
    eq_band *selected = nullptr;
    int32_t pressed = 0;
    uint32_t recalc_count = 0; // recalculations so far (tests and figures)

    // Handle centre of a band, relative to the object.
    lvq::Point handle_center(const eq_band *b) const;
    // The info box beside the selected handle while a drag is in progress (relative to the object);
    // false when there is none.
    bool info_box(lvq::Area *out) const;
    // The whole plot with its grid frame, (x0 - 1, y0 - 1) .. (x0 + plot width, y0 + plot height),
    // as the next paint would draw it.
    QImage render_plot() const;
    void layout(bool full);
    void recalc();
    void request();
    // A new filter: dirty, with its keys, and a recalculation requested.
    eq_band *new_band(int32_t kind, double freq, double gain, double q, int32_t shape);

private:
    void draw(lvq::DrawCtx *ctx);
    lvq::Res on_pressing();
};

lvq::Obj *eq_graph_create(lvq::Obj *parent, const eq_tick *x_ticks, int32_t x_count, const eq_tick *y_ticks,
                          int32_t y_count);
void eq_graph_set_change_cb(lvq::Obj *graph, eq_graph_change_cb_t cb, void *user_data);
void eq_graph_set_curve_color(lvq::Obj *graph, lvq::color_t color);
int32_t eq_graph_add_low_cut(lvq::Obj *graph, double freq, int32_t shape);
int32_t eq_graph_add_high_cut(lvq::Obj *graph, double freq, int32_t shape);
int32_t eq_graph_add_band(lvq::Obj *graph, double freq, double gain, double q);
eq_band *eq_graph_get_low_cut(lvq::Obj *graph);
eq_band *eq_graph_get_high_cut(lvq::Obj *graph);
eq_band *eq_graph_get_band(lvq::Obj *graph, int32_t index);
int32_t eq_graph_band_count(lvq::Obj *graph);

void eq_band_set_freq(eq_band *band, double freq);
void eq_band_set_gain(eq_band *band, double gain);
void eq_band_set_q(eq_band *band, double q);
void eq_band_set_shape(eq_band *band, int32_t shape);
double eq_band_get_freq(const eq_band *band);
double eq_band_get_gain(const eq_band *band);

// The RGB565 picture of the plot as it would be painted now (a null image without a plot).
QImage eq_graph_render_plot(lvq::Obj *graph);
