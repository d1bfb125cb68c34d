/*
 * Checks that a date in the form of __DATE__ becomes a version text ending in the two-digit year,
 * then month and day.
 */
#include "base/version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string version_for(const char *date) {
    char out[32];
    app_version_format(date, out, sizeof out);
    return out;
}

TEST(AppVersion, is_built_from_year_month_and_day) {
    // The blank that pads a one-digit day turns into a zero: "Jun  9" gives 0609.
    EXPECT_EQ(version_for("Jun  9 2025"), "v1.0.25.0609");
    EXPECT_EQ(version_for("Jan  1 2030"), "v1.0.30.0101");
    EXPECT_EQ(version_for("Dec 31 2099"), "v1.0.99.1231");
    EXPECT_EQ(version_for("Oct 15 2024"), "v1.0.24.1015");
}

TEST(AppVersion, an_unknown_month_word_counts_as_january) {
    EXPECT_EQ(version_for("Foo 12 2026"), "v1.0.26.0112");
    EXPECT_EQ(version_for("jun 12 2026"), "v1.0.26.0112");
}

TEST(AppVersion, garbage_gives_a_defined_text) {
    EXPECT_EQ(version_for(""), "v1.0.00.0100");
    EXPECT_EQ(version_for(nullptr), "v1.0.00.0100");
    // The month is still read from a cut-off date, while the missing year and day become zeros.
    EXPECT_EQ(version_for("Mar"), "v1.0.00.0300");
}

TEST(AppVersion, a_small_buffer_is_cut_and_terminated) {
    char out[6];
    std::memset(out, 'x', sizeof out);
    app_version_format("Jun  9 2025", out, sizeof out);
    // Six bytes hold five characters and the NUL.
    EXPECT_STREQ(out, "v1.0.");
}

TEST(AppVersion, the_program_version_follows_the_build_date) {
    EXPECT_EQ(std::string(app_version_string()), version_for(__DATE__));
    // Compares addresses: repeated calls hand out the same storage.
    EXPECT_EQ(app_version_string(), app_version_string());
}

} // namespace
