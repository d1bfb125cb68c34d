/*
 * Reads and writes key=value settings grouped under [section] lines in one text file. Nothing is
 * cached: each read or write with valid arguments loads the whole file and parses it into line
 * records. A write changes or adds one record, joins the text of all of them and renames a new
 * file over the old one, so comments and unrecognised lines survive. The language functions sit on
 * top of this, with the system language as the fallback for reading.
 */
#include "platform/settings.h"

#include "platform/utf8.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/hostinfo.h"

namespace {

std::string g_path = SETTINGS_FILE_NAME;

std::string trim(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        b--;
    return s.substr(a, b - a);
}

bool same_name(const std::string &a, const char *b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// Whole file; false when it cannot be read or is too large. A missing file is empty.
bool load(std::string *out, bool *exists) {
    out->clear();
    *exists = false;
    FILE *f = std::fopen(g_path.c_str(), "rb");
    if (!f) return errno == ENOENT;
    *exists = true;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out->append(buf, n);
        // Checked after each block, so no more than one block beyond the limit is ever held in
        // memory.
        if (out->size() > SETTINGS_FILE_MAX) {
            std::fclose(f);
            return false;
        }
    }
    // A read error also ends the loop. Taken for the end of the file, it would let settings_write
    // store the shortened content over the full one.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The text is what a write puts back into the file; the other fields serve the search.
struct line {
    std::string text; // without its line end
    bool is_section;
    std::string section; // for a section line
    bool is_key;
    std::string key, value;
};

line parse_line(const std::string &text) {
    line l{text, false, {}, false, {}, {}};
    std::string t = trim(text);
    if (t.empty() || t[0] == ';' || t[0] == '#') return l;
    if (t[0] == '[') {
        size_t close = t.find(']');
        l.is_section = true;
        // "[ app ]" gives "app"; without a closing bracket the rest of the line is the name.
        l.section = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return l;
    }
    // The first '=' divides the line, so "k=a=b" has the value "a=b".
    size_t eq = t.find('=');
    if (eq == std::string::npos) return l;
    l.is_key = true;
    l.key = trim(t.substr(0, eq));
    l.value = trim(t.substr(eq + 1));
    // Removes one matching pair of quotes, after trimming, so spaces inside them are kept. A
    // single quote character alone stays as it is.
    if (l.value.size() >= 2 && (l.value[0] == '"' || l.value[0] == '\'') && l.value.back() == l.value[0])
        l.value = l.value.substr(1, l.value.size() - 2);
    return l;
}

std::vector<line> split(const std::string &content, std::string *eol) {
    std::string s = content;
    // Left in place, the mark would hide a section header on the first line, as '[' would not be
    // its first character.
    if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    *eol = s.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::vector<line> lines;
    size_t at = 0;
    while (at < s.size()) {
        size_t nl = s.find('\n', at);
        std::string text = s.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        // Accepts mixed line ends. On writing they become uniform: one "\r\n" anywhere gives every
        // line that ending.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        lines.push_back(parse_line(text));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return lines;
}

bool has_line_break(const char *s) {
    return std::strpbrk(s, "\r\n") != nullptr;
}

bool valid_name(const char *s) {
    // These characters would change how the line is parsed when it is read back.
    return s && s[0] && !std::strpbrk(s, "[]=\r\n");
}

// Replaces the file by a new one with this content.
bool store(const std::string &content, bool existed) {
    // Placed beside the target, so the rename stays within one directory and replaces the file in
    // a single step.
    std::string tmp = g_path + ".tmp" + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st;
    // The new file takes the old one's place, so it must take over its permission bits as well.
    if (existed && stat(g_path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    size_t done = 0;
    bool ok = true;
    while (ok && done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write may accept part of the data, hence the loop; a result of 0 counts as failure so
        // that it cannot spin.
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    ok = ok && fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released after a failure too.
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(tmp.c_str(), g_path.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

// Copies at most size - 1 bytes, not splitting a UTF-8 character.
void copy_cut(const std::string &value, char *buffer, size_t size) {
    if (!buffer || size == 0) return;
    utf8_copy_cut(buffer, size, value.data(), value.size());
}

} // namespace

void settings_set_path(const char *path) {
    g_path = path && path[0] ? path : SETTINGS_FILE_NAME;
}

const char *settings_path() {
    return g_path.c_str();
}

int settings_read(const char *section, const char *key, char *buffer, size_t size) {
    if (buffer && size) buffer[0] = 0;
    if (!valid_name(section) || !valid_name(key)) return -1;
    std::string content, eol;
    bool exists;
    if (!load(&content, &exists) || !exists) return -1;
    bool in_section = false;
    for (const line &l : split(content, &eol)) {
        if (l.is_section)
            in_section = same_name(l.section, section);
        else if (in_section && l.is_key && same_name(l.key, key)) {
            copy_cut(l.value, buffer, size);
            // The full length, even when the buffer got less: a result of size or more means the
            // value was cut. An empty value gives 0, a missing one -1.
            return static_cast<int>(l.value.size());
        }
    }
    return -1;
}

int settings_write(const char *section, const char *key, const char *value) {
    if (!valid_name(section) || !valid_name(key) || !value || has_line_break(value)) return -1;
    std::string content, eol;
    bool exists;
    if (!load(&content, &exists)) return -1;
    bool bom = content.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::vector<line> lines = split(content, &eol);
    std::string entry = std::string(key) + "=" + value;

    // The first section of that name: replace its key, or add the key after its last setting.
    ptrdiff_t section_at = -1, insert_at = -1, key_at = -1;
    for (size_t i = 0; i < lines.size(); i++) {
        const line &l = lines[i];
        if (l.is_section) {
            // Stops at the next header, even one of the same name. Reading takes the first match,
            // so a key added here wins over one in a later repeat.
            if (section_at >= 0) break;
            // Starting at the header lets a section without keys receive its first one directly
            // below it.
            if (same_name(l.section, section)) section_at = insert_at = static_cast<ptrdiff_t>(i);
        } else if (section_at >= 0 && l.is_key) {
            insert_at = static_cast<ptrdiff_t>(i);
            if (same_name(l.key, key)) {
                key_at = static_cast<ptrdiff_t>(i);
                break;
            }
        }
    }
    if (key_at >= 0) {
        lines[static_cast<size_t>(key_at)].text = entry;
    } else if (section_at >= 0) {
        // With [app] at 0, a key at 1 and a blank line at 2, insert_at is 1 and the entry goes in
        // at 2, above the blank line.
        lines.insert(lines.begin() + insert_at + 1, parse_line(entry));
    } else {
        lines.push_back(parse_line(std::string("[") + section + "]"));
        lines.push_back(parse_line(entry));
    }
    std::string out = bom ? "\xEF\xBB\xBF" : "";
    for (const line &l : lines)
        out += l.text + eol;
    return store(out, exists) ? 0 : -1;
}

void settings_read_lang(char *buffer, size_t size) {
    if (!buffer || size == 0) return;
    std::string value;
    char tmp[256];
    // A missing key gives -1 and an empty value 0, so both fall through to the system language.
    if (settings_read("app", "LANG", tmp, sizeof tmp) > 0 && tmp[0]) value = tmp;
    if (value.empty()) value = system_lang_name();
    copy_cut(value, buffer, size);
}

int settings_write_lang(const char *value) {
    return settings_write("app", "LANG", value);
}
