#pragma once
// lvq::Font replaces lv_font_t: a QFont plus the library's two metrics, line_height and base_line,
// which all layout and text placement use (never QFontMetrics::height()).
//
// Built-in fonts are Montserrat Medium (the file scripts/install.sh fetches, copied into the build
// tree) at the same pixel size with the library's line heights; symbols (LV_SYMBOL_*, Font Awesome
// 4.7 code points) are drawn with fontawesome-webfont.ttf from fonts-font-awesome.
#include "widgets/lvq/types.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace lvq {

struct Font {
    QFont qfont;
    coord_t line_height = 0;
    coord_t base_line = 0;
    // Metrics of the text face and of the symbol face at the same size.
    const QFontMetricsF &metrics() const;
    const QFont &symbol_font() const;
    const QFontMetricsF &symbol_metrics() const;

private:
    mutable std::unique_ptr<QFontMetricsF> metrics_;
    mutable std::unique_ptr<QFont> symbol_;
    mutable std::unique_ptr<QFontMetricsF> symbol_metrics_;
};

// LV_FONT_DEFAULT: the 14 px built-in font.
const Font *font_default();
// The built-in font of that pixel size (14, 16, 18, 24 and 36 carry the library's metrics).
const Font *font_montserrat(int px);
inline coord_t font_get_line_height(const Font *f) {
    return f ? f->line_height : 0;
}

// The text font's family: the first directory of dirs holding a loadable TEXT_FONT_FILE_NAME, else
// fallback, with a message on standard error. The built-in fonts look next to the program
// ("fonts/"), in the build tree, then in the installed location.
inline constexpr const char *TEXT_FONT_FILE_NAME = "Montserrat-Medium.ttf";
QString font_find_text_family(const QStringList &dirs, const QString &fallback);

// Registers a TrueType font from memory; returns its family, or an empty string on failure.
QString font_register_data(const QByteArray &ttf);
// The same for bytes that the font system may use in place for the rest of the program: they are
// kept here rather than copied, so that a large font (the interface's CJK face) exists once.
QString font_register_bytes(std::vector<uint8_t> &&ttf);
// A font of a registered family: line_height = lineSpacing(), base_line = descent(). Never null.
Font *font_create(const QString &family, int px, bool bold);
void font_free(Font *font);

// Text in the library's terms. Lines split at \n, \r\n and a lone \r; without LV_TEXT_FLAG_EXPAND a
// line wraps to max_width after a space or one of ,.;:-_ if possible, else after the last glyph that fits.
struct TxtLine {
    QString text;
    coord_t width = 0;
};
std::vector<TxtLine> txt_layout(const QString &text, const Font *font, coord_t letter_space,
                                coord_t max_width, uint32_t flag);
coord_t txt_get_width(const QString &text, const Font *font, coord_t letter_space);
void txt_get_size(Point *size, const char *text, const Font *font, coord_t letter_space, coord_t line_space,
                  coord_t max_width, uint32_t flag);
// Symbols live in the private use area and are drawn with the symbol face.
inline bool txt_is_symbol(char32_t c) {
    return c >= 0xF000 && c <= 0xF8FF;
}

} // namespace lvq
