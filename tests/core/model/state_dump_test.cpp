/*
 * Checks a text snapshot of the parameter words, strip names and scene names, first as the string
 * from state_dump_text and then as the file from state_dump_write. The fixture puts the global
 * param_image, strip_names and scene_names into a known state before each test. A test then
 * changes a few entries, splits the text into lines and finds each entry by its line position.
 */
#include "model/state_dump.h"

#include "model/names.h"
#include "model/param.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A newline at the very end of the text adds no empty entry, so the size of the result is the
// number of lines.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

struct StateDump : ::testing::Test {
    void SetUp() override {
        param_defaults_build(param_image, PARAM_COUNT);
        // Zeroed stores read as empty names; the bare "strip 1 " line expected below depends on
        // it.
        std::memset(strip_names, 0, sizeof strip_names);
        for (int n = 1; n <= SCENE_NAME_COUNT; ++n)
            std::snprintf(scene_names[n - 1], NAME_STORE_SIZE, "Mode%d", n);
    }
};

TEST_F(StateDump, one_line_per_word_then_strip_and_scene_names) {
    param_image[0] = 0;
    param_image[100] = 65535;
    param_image[PARAM_COUNT - 1] = 1234;
    std::snprintf(strip_names[0], NAME_STORE_SIZE, "Kick In");
    std::snprintf(strip_names[39], NAME_STORE_SIZE, "Vox");
    std::snprintf(scene_names[15], NAME_STORE_SIZE, "Show");
    auto lines = lines_of(state_dump_text());
    ASSERT_EQ(lines.size(), static_cast<size_t>(PARAM_COUNT + STRIP_NAME_COUNT + SCENE_NAME_COUNT));
    for (size_t id = 0; id < PARAM_COUNT; ++id)
        EXPECT_EQ(lines[id], std::to_string(id) + " " + std::to_string(param_image[id]));
    EXPECT_EQ(lines[100], "100 65535");
    EXPECT_EQ(lines[PARAM_COUNT - 1], "2606 1234");
    EXPECT_EQ(lines[PARAM_COUNT], "strip 0 Kick In");
    EXPECT_EQ(lines[PARAM_COUNT + 1], "strip 1 ");
    EXPECT_EQ(lines[PARAM_COUNT + 39], "strip 39 Vox");
    // Strips are numbered from 0 but scenes from 1, so the 40 strip lines end at offset 39 and
    // scene 1 follows at offset 40.
    EXPECT_EQ(lines[PARAM_COUNT + 40], "scene 1 Mode1");
    EXPECT_EQ(lines.back(), "scene 16 Show");
}

TEST_F(StateDump, names_stay_on_their_line) {
    struct row {
        const char *stored, *written;
    };
    // Control bytes, 0x7F and the backslash become \x and two upper-case hex digits, so a newline
    // in a name cannot split its line. UTF-8 bytes from 0x80 up pass unchanged.
    std::vector<row> rows = {
        {"a\nb", "a\\x0Ab"},     {"tab\there", "tab\\x09here"}, {"back\\slash", "back\\x5Cslash"},
        {"del\x7f", "del\\x7F"}, {"cr\r", "cr\\x0D"},           {"\xe9\x9f\xb3", "\xe9\x9f\xb3"},
    };
    for (auto &r : rows) {
        std::snprintf(strip_names[5], NAME_STORE_SIZE, "%s", r.stored);
        auto lines = lines_of(state_dump_text());
        ASSERT_EQ(lines.size(), static_cast<size_t>(PARAM_COUNT + STRIP_NAME_COUNT + SCENE_NAME_COUNT));
        EXPECT_EQ(lines[PARAM_COUNT + 5], std::string("strip 5 ") + r.written);
    }
    // A store without its NUL is cut at its size.
    std::memset(strip_names[6], 'x', NAME_STORE_SIZE);
    auto lines = lines_of(state_dump_text());
    EXPECT_EQ(lines[PARAM_COUNT + 6], "strip 6 " + std::string(NAME_STORE_SIZE, 'x'));
}

TEST_F(StateDump, the_file_is_written_whole_or_not_at_all) {
    std::string path = ::testing::TempDir() + "state_dump_test.txt";
    std::remove(path.c_str());
    ASSERT_TRUE(state_dump_write(path.c_str()));
    // Binary mode keeps newlines untranslated, so the bytes compare exactly with the string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), state_dump_text());
    std::ifstream tmp(path + ".tmp");
    EXPECT_FALSE(tmp.good()) << "no temporary file is left";
    std::remove(path.c_str());
    EXPECT_FALSE(state_dump_write("/nonexistent-dir/x/state.txt"));
    EXPECT_FALSE(state_dump_write(""));
    EXPECT_FALSE(state_dump_write(nullptr));
}

} // namespace
