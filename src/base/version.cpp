/*
 * Turns the compiler's build date into the version text by parsing month, day and year, and keeps
 * the program's own text in a static buffer.
 */
#include "base/version.h"

#include <cstdio>
#include <cstring>

namespace {

int month_number(const char *word) {
    static const char *const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m)
        if (std::strcmp(word, MONTHS[m]) == 0) return m + 1;
    return 1;
}

} // namespace

void app_version_format(const char *build_date, char *out, size_t size) {
    if (!out || size == 0) return;
    char month[16] = "";
    int day = 0, year = 2000;
    // Fields that sscanf cannot read keep the defaults above: "Jun  9 2025" gives "v1.0.25.0609",
    // a null date "v1.0.00.0100".
    if (build_date) std::sscanf(build_date, "%15s %d %d", month, &day, &year);
    std::snprintf(out, size, "v1.0.%02d.%02d%02d", year - 2000, month_number(month), day);
}

const char *app_version_string() {
    static char text[32];
    if (text[0] == '\0') app_version_format(__DATE__, text, sizeof text);
    return text;
}
