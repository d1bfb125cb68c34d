/*
 * Turns picture sources into decoded images, their sizes and tinted copies, and keeps the results
 * for reuse. A path is read through g_loader, decoded and stored in g_cache; a size request looks
 * in g_info, then g_cache, and only then reads the header. Tinted copies are built from the
 * decoded image and kept by source, colour and opacity. In-memory pictures bypass the first two
 * tables. Failures are stored too, so a path is tried again only after an invalidation, a clear or
 * a loader change.
 */
#include "widgets/lvq/img.h"

#include "widgets/lvq/color.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>

namespace lvq {

namespace {

bool file_loader(const char *path, QByteArray *out) {
    QString p = QString::fromUtf8(path);
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *out = f.readAll();
    return true;
}

img_loader_t g_loader = file_loader;
QHash<QByteArray, QImage> g_cache;
QHash<QByteArray, QSize> g_info;
struct RecolorKey {
    QByteArray key;
    color_t c;
    opa_t a;
    bool operator==(const RecolorKey &o) const { return key == o.key && c == o.c && a == o.a; }
};
size_t qHash(const RecolorKey &k, size_t seed = 0) {
    // The colour is shifted up by eight bits so that it does not overlap an opacity of 0 to 255.
    return ::qHash(k.key, seed) ^ (size_t(k.c) << 8) ^ k.a;
}
QHash<RecolorKey, QImage> g_recolored;
const QImage g_null;

QByteArray cache_key(const ImgSrc &src) {
    if (src.type() == ImgSrc::Type::Variable)
        return QByteArray::number(reinterpret_cast<quintptr>(src.dsc()), 16).prepend("@");
    return src.text();
}

} // namespace

ImgSrc::ImgSrc(const char *s) {
    if (!s || !*s) return;
    text_ = QByteArray(s);
    // a symbol starts with a multi-byte UTF-8 sequence (the private use area), a path with ASCII
    type_ = (static_cast<unsigned char>(s[0]) >= 0x80) ? Type::Symbol : Type::File;
}

void img_set_loader(img_loader_t loader) {
    g_loader = loader ? loader : file_loader;
    // Everything cached came through the previous loader, stored failures included.
    img_cache_clear();
}

// For a file the reference points into g_cache, so copy the image to keep it past a later insert,
// invalidation or clear.
const QImage &img_cache_get(const ImgSrc &src) {
    if (src.type() == ImgSrc::Type::Variable) return src.dsc()->image;
    if (src.type() != ImgSrc::Type::File) return g_null;
    auto it = g_cache.find(src.text());
    if (it != g_cache.end()) return it.value();
    QByteArray bytes;
    QImage img;
    if (g_loader(src.text().constData(), &bytes) && img.loadFromData(bytes)) {
        if (img.hasAlphaChannel())
            img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        else if (img.format() != QImage::Format_RGB16)
            img = img.convertToFormat(QImage::Format_RGB32);
    } else {
        img = QImage();
    }
    return g_cache.insert(src.text(), img).value();
}

bool img_decoder_get_info(const ImgSrc &src, coord_t *w, coord_t *h) {
    QSize s;
    if (src.type() == ImgSrc::Type::Variable) {
        s = src.dsc()->image.size();
    } else if (src.type() == ImgSrc::Type::File) {
        auto it = g_info.find(src.text());
        if (it != g_info.end()) {
            s = it.value();
        } else {
            auto ci = g_cache.find(src.text());
            if (ci != g_cache.end()) {
                s = ci.value().size();
            } else {
                QByteArray bytes;
                if (g_loader(src.text().constData(), &bytes)) {
                    QBuffer buf(&bytes);
                    QImageReader r(&buf);
                    s = r.size();
                }
            }
            // An unreadable picture is stored as 0 x 0, which the final test reports as false.
            if (!s.isValid()) s = QSize(0, 0);
            g_info.insert(src.text(), s);
        }
    }
    if (w) *w = s.isValid() ? s.width() : 0;
    if (h) *h = s.isValid() ? s.height() : 0;
    return s.isValid() && s.width() > 0 && s.height() > 0;
}

const QImage &img_recolored(const ImgSrc &src, color_t recolor, opa_t a) {
    const QImage &base = img_cache_get(src);
    if (a == 0 || base.isNull()) return base;
    const RecolorKey key{cache_key(src), recolor, a};
    auto it = g_recolored.find(key);
    if (it != g_recolored.end()) return it.value();
    // Goes back to unpremultiplied channels so that the mix is not scaled by alpha. A recolour red
    // of 255 at a = 128 over a pixel red of 0 gives 255 * 128 / 255 = 128.
    QImage out = base.convertToFormat(QImage::Format_ARGB32);
    const unsigned cr = rgb565_red8(recolor), cg = rgb565_green8(recolor), cb = rgb565_blue8(recolor);
    for (int y = 0; y < out.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(static_cast<int>((cr * a + qRed(p) * (255u - a)) / 255),
                           static_cast<int>((cg * a + qGreen(p) * (255u - a)) / 255),
                           static_cast<int>((cb * a + qBlue(p) * (255u - a)) / 255), qAlpha(p));
        }
    }
    out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return g_recolored.insert(key, out).value();
}

void img_cache_invalidate(const ImgSrc &src) {
    const QByteArray k = cache_key(src);
    g_cache.remove(k);
    g_info.remove(k);
    // One source can have several tinted copies, one per colour and opacity, so the whole table is
    // walked.
    for (auto it = g_recolored.begin(); it != g_recolored.end();)
        it = it.key().key == k ? g_recolored.erase(it) : std::next(it);
}

void img_cache_clear() {
    g_cache.clear();
    g_info.clear();
    g_recolored.clear();
}

} // namespace lvq
