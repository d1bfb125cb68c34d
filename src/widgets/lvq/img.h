#pragma once
// Picture sources and the decoded-image cache (the library's image decoder and cache).
//
// A source is a drive-qualified asset path ("0:res/common/img_edit.png"), a symbol text (LV_SYMBOL_*),
// or an in-memory picture (ImgDsc). Paths are read through a replaceable loader (the asset volume
// installs one at start-up; the default reads the file system) and decoded once.
#include "widgets/lvq/types.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace lvq {

// lv_img_dsc_t: an in-memory picture (Format_RGB16 or ARGB32_Premultiplied).
struct ImgDsc {
    QImage image;
};

class ImgSrc {
public:
    enum class Type { None, File, Symbol, Variable };
    ImgSrc() = default;
    ImgSrc(const char *path_or_symbol); // NOLINT: implicit like the library's void * source
    ImgSrc(const ImgDsc *dsc) : type_(dsc ? Type::Variable : Type::None), dsc_(dsc) {} // NOLINT
    Type type() const { return type_; }
    const QByteArray &text() const { return text_; }
    const ImgDsc *dsc() const { return dsc_; }
    bool operator==(const ImgSrc &o) const { return type_ == o.type_ && text_ == o.text_ && dsc_ == o.dsc_; }

private:
    Type type_ = Type::None;
    QByteArray text_;
    const ImgDsc *dsc_ = nullptr;
};

// Reads a file's bytes; returns false when it cannot be read.
using img_loader_t = bool (*)(const char *path, QByteArray *out);
void img_set_loader(img_loader_t loader);

// The decoded picture (null image when it cannot be read or decoded). Cached by path.
const QImage &img_cache_get(const ImgSrc &src);
// Width and height from the header, without keeping the pixels; false when unreadable.
bool img_decoder_get_info(const ImgSrc &src, coord_t *w, coord_t *h);
// The picture with every channel mixed towards the recolour: (c * a + p * (255 - a)) / 255, alpha kept.
const QImage &img_recolored(const ImgSrc &src, color_t recolor, opa_t recolor_opa);
void img_cache_invalidate(const ImgSrc &src);
void img_cache_clear();

} // namespace lvq
