#pragma once
// RGB565 colours. Colours stay 16-bit everywhere and become QColor only when painted, by bit
// replication (the same expansion Qt uses for Format_RGB16 images, so exact pixels round-trip).
#include "widgets/lvq/types.h"

#include <QColor>
#include <QRgb>

namespace lvq {

constexpr uint8_t rgb565_red8(color_t c) {
    const unsigned r5 = c >> 11;
    return static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
}
constexpr uint8_t rgb565_green8(color_t c) {
    const unsigned g6 = (c >> 5) & 63;
    return static_cast<uint8_t>((g6 << 2) | (g6 >> 4));
}
constexpr uint8_t rgb565_blue8(color_t c) {
    const unsigned b5 = c & 31;
    return static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
}
// 565 -> 888 by bit replication; alpha from the opacity.
constexpr QRgb rgb565_to_rgb888(color_t c, opa_t opa = 255) {
    return (QRgb(opa) << 24) | (QRgb(rgb565_red8(c)) << 16) | (QRgb(rgb565_green8(c)) << 8) | rgb565_blue8(c);
}
// 888 -> 565 by truncation; inverse of the replication above.
constexpr color_t rgb888_to_rgb565(QRgb rgb) {
    return static_cast<color_t>(((qRed(rgb) >> 3) << 11) | ((qGreen(rgb) >> 2) << 5) | (qBlue(rgb) >> 3));
}
inline QColor color_to_qcolor(color_t c, opa_t opa = 255) {
    return QColor(rgb565_red8(c), rgb565_green8(c), rgb565_blue8(c), opa);
}
inline color_t color_from_qcolor(const QColor &q) {
    return rgb888_to_rgb565(q.rgb());
}

// lv_color_hex / lv_color_make: 24-bit in, truncated to 565.
constexpr color_t color_hex(uint32_t rgb888) {
    return static_cast<color_t>((((rgb888 >> 16) & 0xFF) >> 3) << 11 | (((rgb888 >> 8) & 0xFF) >> 2) << 5 |
                                ((rgb888 & 0xFF) >> 3));
}
constexpr color_t color_make(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<color_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
inline constexpr color_t LV_COLOR_WHITE = 0xFFFF;
inline constexpr color_t LV_COLOR_BLACK = 0x0000;
constexpr color_t color_white() {
    return 0xFFFF;
}
constexpr color_t color_black() {
    return 0x0000;
}

// lv_color_mix: per 5/6/5 channel, c1 * mix + c2 * (255 - mix), divided by 255.
constexpr color_t color_mix(color_t c1, color_t c2, uint8_t mix) {
    auto ch = [&](unsigned a, unsigned b) { return ((a * mix + b * (255u - mix)) * 0x8081u) >> 23; };
    const unsigned r = ch(c1 >> 11, c2 >> 11);
    const unsigned g = ch((c1 >> 5) & 63, (c2 >> 5) & 63);
    const unsigned b = ch(c1 & 31, c2 & 31);
    return static_cast<color_t>((r << 11) | (g << 5) | b);
}
constexpr color_t color_darken(color_t c, opa_t lvl) {
    return color_mix(0x0000, c, lvl);
}
constexpr color_t color_lighten(color_t c, opa_t lvl) {
    return color_mix(0xFFFF, c, lvl);
}

// The material palette in 16-bit form (the 24-bit colour truncated to 5/6/5).
enum palette_t : uint8_t {
    LV_PALETTE_RED,
    LV_PALETTE_PINK,
    LV_PALETTE_PURPLE,
    LV_PALETTE_DEEP_PURPLE,
    LV_PALETTE_INDIGO,
    LV_PALETTE_BLUE,
    LV_PALETTE_LIGHT_BLUE,
    LV_PALETTE_CYAN,
    LV_PALETTE_TEAL,
    LV_PALETTE_GREEN,
    LV_PALETTE_LIGHT_GREEN,
    LV_PALETTE_LIME,
    LV_PALETTE_YELLOW,
    LV_PALETTE_AMBER,
    LV_PALETTE_ORANGE,
    LV_PALETTE_DEEP_ORANGE,
    LV_PALETTE_BROWN,
    LV_PALETTE_BLUE_GREY,
    LV_PALETTE_GREY,
    LV_PALETTE_LAST,
    LV_PALETTE_NONE = 0xFF,
};
color_t palette_main(palette_t p);
color_t palette_lighten(palette_t p, uint8_t lvl); // lvl 1..5
color_t palette_darken(palette_t p, uint8_t lvl);  // lvl 1..4

} // namespace lvq
