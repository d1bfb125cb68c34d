#include "widgets/lvq/font.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace lvq {

namespace {

// Installed by scripts/install.sh (the text font from its pinned archive, fonts-font-awesome).
const char *const TEXT_FONT_INSTALLED_DIR = "/usr/local/share/ktm20/fonts";
const char *const SYMBOL_FONT_FILE = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";

QString g_text_family;
QString g_symbol_family;
bool g_loaded = false;

QString load_family(const char *path, const char *fallback) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    if (id >= 0) {
        const QStringList fams = QFontDatabase::applicationFontFamilies(id);
        if (!fams.isEmpty()) return fams.first();
    }
    return QString::fromLatin1(fallback);
}

QStringList text_font_dirs() {
    QStringList dirs;
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath() + QStringLiteral("/fonts");
#ifdef KTM20_FONT_DIR
    dirs << QStringLiteral(KTM20_FONT_DIR);
#endif
    dirs << QString::fromLatin1(TEXT_FONT_INSTALLED_DIR);
    return dirs;
}

void load_builtin_families() {
    if (g_loaded) return;
    g_loaded = true;
    g_text_family = font_find_text_family(text_font_dirs(), QStringLiteral("DejaVu Sans"));
    g_symbol_family = load_family(SYMBOL_FONT_FILE, "FontAwesome");
}

QFont make_qfont(const QString &family, int px, bool bold, bool no_merging) {
    QFont f(family);
    f.setPixelSize(std::max(1, px));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    if (no_merging) f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// The library's metrics of its built-in sizes: {px, line height, base line}; base line -1 takes the
// replacement's descent.
struct BuiltinMetric {
    int px;
    coord_t line_height;
    coord_t base_line;
};
constexpr BuiltinMetric BUILTIN[] = {{14, 16, 3}, {16, 18, 3}, {18, 21, 4}, {24, 27, 5}, {36, 40, -1}};

} // namespace

QString font_find_text_family(const QStringList &dirs, const QString &fallback) {
    for (const QString &dir : dirs) {
        const QString path = dir + QLatin1Char('/') + QString::fromLatin1(TEXT_FONT_FILE_NAME);
        if (!QFile::exists(path)) continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList fams = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!fams.isEmpty()) return fams.first();
        std::fprintf(stderr, "font: %s is not a usable font file; skipped\n", qPrintable(path));
    }
    std::fprintf(stderr, "font: %s not found in %s; texts use %s (scripts/install.sh installs it)\n",
                 TEXT_FONT_FILE_NAME, qPrintable(dirs.join(QStringLiteral(", "))), qPrintable(fallback));
    return fallback;
}

const QFontMetricsF &Font::metrics() const {
    if (!metrics_) metrics_ = std::make_unique<QFontMetricsF>(qfont);
    return *metrics_;
}

const QFont &Font::symbol_font() const {
    if (!symbol_) {
        load_builtin_families();
        symbol_ = std::make_unique<QFont>(make_qfont(g_symbol_family, qfont.pixelSize(), false, true));
    }
    return *symbol_;
}

const QFontMetricsF &Font::symbol_metrics() const {
    if (!symbol_metrics_) symbol_metrics_ = std::make_unique<QFontMetricsF>(symbol_font());
    return *symbol_metrics_;
}

const Font *font_montserrat(int px) {
    static std::map<int, std::unique_ptr<Font>> cache;
    auto it = cache.find(px);
    if (it != cache.end()) return it->second.get();
    load_builtin_families();
    auto f = std::make_unique<Font>();
    f->qfont = make_qfont(g_text_family, px, false, true);
    const QFontMetrics m(f->qfont);
    f->line_height = m.lineSpacing();
    f->base_line = m.descent();
    for (const BuiltinMetric &b : BUILTIN)
        if (b.px == px) {
            f->line_height = b.line_height;
            if (b.base_line >= 0) f->base_line = b.base_line;
        }
    Font *raw = f.get();
    cache.emplace(px, std::move(f));
    return raw;
}

const Font *font_default() {
    return font_montserrat(14);
}

QString font_register_data(const QByteArray &ttf) {
    if (ttf.isEmpty()) return {};
    const int id = QFontDatabase::addApplicationFontFromData(ttf);
    if (id < 0) return {};
    const QStringList fams = QFontDatabase::applicationFontFamilies(id);
    return fams.isEmpty() ? QString() : fams.first();
}

QString font_register_bytes(std::vector<uint8_t> &&ttf) {
    if (ttf.empty()) return {};
    // Qt keeps a registered font's data for good (FreeType reads glyphs from it as they are
    // needed): the bytes live here as long, and Qt sees them without a copy.
    static std::vector<std::unique_ptr<std::vector<uint8_t>>> kept;
    auto bytes = std::make_unique<std::vector<uint8_t>>(std::move(ttf));
    const QString family = font_register_data(QByteArray::fromRawData(
        reinterpret_cast<const char *>(bytes->data()), static_cast<qsizetype>(bytes->size())));
    if (!family.isEmpty()) kept.push_back(std::move(bytes));
    return family;
}

Font *font_create(const QString &family, int px, bool bold) {
    auto *f = new Font;
    f->qfont = make_qfont(family, px, bold, true);
    const QFontMetrics m(f->qfont);
    f->line_height = m.lineSpacing();
    f->base_line = m.descent();
    return f;
}

void font_free(Font *font) {
    delete font;
}

// ---------------------------------------------------------------- text layout

static qreal char_advance(const Font *font, const QString &s, int i, int len) {
    const char32_t c = len == 2 ? QChar::surrogateToUcs4(s[i], s[i + 1]) : s[i].unicode();
    if (txt_is_symbol(c)) return font->symbol_metrics().horizontalAdvance(s.mid(i, len));
    return len == 1 ? font->metrics().horizontalAdvance(s[i])
                    : font->metrics().horizontalAdvance(s.mid(i, len));
}

static bool has_symbol(const QString &s) {
    for (QChar c : s)
        if (c.unicode() >= 0xF000 && c.unicode() <= 0xF8FF) return true;
    return false;
}

coord_t txt_get_width(const QString &text, const Font *font, coord_t letter_space) {
    if (!font || text.isEmpty()) return 0;
    qreal w = 0;
    int n = 0;
    if (!has_symbol(text) && letter_space == 0) {
        w = font->metrics().horizontalAdvance(text);
        return static_cast<coord_t>(std::ceil(w - 0.01));
    }
    for (int i = 0; i < text.size();) {
        const int len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        w += char_advance(font, text, i, len);
        ++n;
        i += len;
    }
    w += letter_space * std::max(0, n - 1);
    return static_cast<coord_t>(std::ceil(w - 0.01));
}

static bool is_break_char(QChar c) {
    return c == u' ' || c == u',' || c == u'.' || c == u';' || c == u':' || c == u'-' || c == u'_';
}

static void wrap_paragraph(const QString &para, const Font *font, coord_t letter_space, coord_t max_width,
                           std::vector<TxtLine> &out) {
    if (para.isEmpty()) {
        out.push_back({QString(), 0});
        return;
    }
    int start = 0;
    while (start < para.size()) {
        qreal w = 0;
        int i = start;
        int last_fit = start; // end (exclusive) of the longest prefix that fits
        int last_break = -1;  // end (exclusive) after the last break character that fits
        while (i < para.size()) {
            const int len = para[i].isHighSurrogate() && i + 1 < para.size() ? 2 : 1;
            const qreal adv = char_advance(font, para, i, len) + (i > start ? letter_space : 0);
            if (w + adv > max_width + 0.01 && i > start) break;
            w += adv;
            i += len;
            last_fit = i;
            if (is_break_char(para[i - len])) last_break = i;
        }
        int end = last_fit;
        if (last_fit < para.size() && last_break > start) end = last_break;
        if (end <= start) end = start + (para[start].isHighSurrogate() && start + 1 < para.size() ? 2 : 1);
        const QString line = para.mid(start, end - start);
        out.push_back({line, txt_get_width(line, font, letter_space)});
        start = end;
    }
}

std::vector<TxtLine> txt_layout(const QString &text, const Font *font, coord_t letter_space,
                                coord_t max_width, uint32_t flag) {
    std::vector<TxtLine> out;
    if (!font) return out;
    const bool expand = (flag & LV_TEXT_FLAG_EXPAND) || max_width >= LV_COORD_MAX;
    int start = 0;
    const int n = text.size();
    for (int i = 0; i <= n; ++i) {
        const bool end = i == n;
        const bool lf = !end && text[i] == u'\n';
        const bool cr = !end && text[i] == u'\r';
        if (!end && !lf && !cr) continue;
        const QString para = text.mid(start, i - start);
        if (expand)
            out.push_back({para, txt_get_width(para, font, letter_space)});
        else
            wrap_paragraph(para, font, letter_space, std::max<coord_t>(1, max_width), out);
        if (cr && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    return out;
}

void txt_get_size(Point *size, const char *text, const Font *font, coord_t letter_space, coord_t line_space,
                  coord_t max_width, uint32_t flag) {
    const auto lines = txt_layout(QString::fromUtf8(text ? text : ""), font, letter_space, max_width, flag);
    coord_t w = 0;
    for (const auto &l : lines)
        w = std::max(w, l.width);
    const coord_t n = static_cast<coord_t>(lines.size());
    size->x = w;
    size->y = n * font_get_line_height(font) + (n > 0 ? (n - 1) * line_space : 0);
}

} // namespace lvq
