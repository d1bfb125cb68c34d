/*
 * Splits a text message into key and value pairs in their order, keeping duplicates, of which the
 * lookup returns the first.
 */
#include "sim_kv.h"

#include <cstring>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

sim_kv_list sim_kv_parse(const char *text, size_t n) {
    sim_kv_list out;
    const void *nul = memchr(text, '\0', n);
    if (nul) n = size_t(static_cast<const char *>(nul) - text);
    size_t pos = 0;
    while (pos < n) {
        size_t end = pos;
        while (end < n && text[end] != '\n')
            end++;
        size_t a = pos;
        size_t b = end;
        // Moved on before the checks below, so that a skipped line still advances the loop.
        pos = end + 1;
        while (a < b && is_blank(text[a]))
            a++;
        // The first '=' splits the line: " A = b=c " gives key "A" and value "b=c".
        const void *eq = memchr(text + a, '=', b - a);
        if (!eq) continue;
        size_t e = size_t(static_cast<const char *>(eq) - text);
        size_t key_end = e;
        while (key_end > a && is_blank(text[key_end - 1]))
            key_end--;
        size_t v = e + 1;
        while (v < b && is_blank(text[v]))
            v++;
        size_t v_end = b;
        while (v_end > v && is_blank(text[v_end - 1]))
            v_end--;
        // An empty key drops the line, while an empty value is kept.
        if (key_end == a || key_end - a > SIM_KV_MAX || v_end - v > SIM_KV_MAX) continue;
        out.emplace_back(std::string(text + a, key_end - a), std::string(text + v, v_end - v));
    }
    return out;
}

const std::string *sim_kv_find(const sim_kv_list &list, const char *key) {
    for (const auto &kv : list)
        if (kv.first == key) return &kv.second;
    return nullptr;
}
