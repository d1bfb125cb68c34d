// The settings file, the system-language rule and the temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fat_test_image.h"
#include "platform/hostinfo.h"
#include "platform/settings.h"

namespace {

// Sets or clears environment variables for one test and puts them back afterwards.
class env_guard {
public:
    // The old value is recorded before the change so that the destructor can undo it. A null value
    // removes the variable instead of setting it empty.
    void set(const char *name, const char *value) {
        remember(name);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Entries are undone newest first, because one name may be set several times. If SetUp puts
    // en_US.UTF-8 in LANG and the test then puts zh_CN.UTF-8, en_US.UTF-8 comes back first and the
    // value from before the test last.
    ~env_guard() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    // had separates a variable that was unset from one set to an empty string, as both leave value
    // empty.
    struct saved {
        std::string name, value;
        bool had;
    };
    void remember(const char *name) {
        // The text is copied into the entry at once, since a later setenv or unsetenv may
        // invalidate the pointer from getenv.
        const char *v = getenv(name);
        saved_.push_back({name, v ? v : "", v != nullptr});
    }
    std::vector<saved> saved_;
};

// Each test gets a scratch directory object, a settings path inside it and a known locale, so
// neither a settings file in the working directory nor the machine's language affects the result.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so nothing is written to a
        // path that starts at the file system root.
        ASSERT_FALSE(dir.path().empty());
        path = dir.path() + "/nativecfg.ini";
        settings_set_path(path.c_str());
        // A system whose language is not Chinese, unless a test says otherwise.
        env.set("LC_ALL", nullptr);
        // Both outrank LANG in the lookup, so a value inherited from the machine would hide
        // whatever a test puts in LANG.
        env.set("LC_MESSAGES", nullptr);
        env.set("LANG", "en_US.UTF-8");
    }
    // The path is global to the settings code and would otherwise carry over into the next test;
    // null brings back the default.
    void TearDown() override { settings_set_path(nullptr); }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next call reads it. Binary mode keeps \r\n and other bytes exact.
    void write(const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
    std::string contents() {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // The buffer starts full of '#' with no NUL, so the returned string depends on
    // settings_read_lang ending its text within size bytes. size must be at least 1.
    std::string lang(size_t size = 32) {
        std::vector<char> buf(size, '#');
        settings_read_lang(buf.data(), size);
        return buf.data();
    }
    std::vector<std::string> files() {
        std::vector<std::string> names;
        if (DIR *d = opendir(dir.path().c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
    fat_test::scratch_dir dir;
    std::string path;
    env_guard env;
};

} // namespace

TEST_F(SettingsFile, the_default_file_is_nativecfg_ini_in_the_working_directory) {
    settings_set_path(nullptr);
    EXPECT_STREQ(settings_path(), "nativecfg.ini");
}

TEST_F(SettingsFile, written_language_reads_back) {
    EXPECT_EQ(settings_write_lang("en"), 0);
    EXPECT_EQ(lang(), "en");
    EXPECT_EQ(settings_write_lang("zh-cn"), 0);
    EXPECT_EQ(lang(), "zh-cn");
    // The second write replaced the value in place; a second LANG line would show here.
    EXPECT_EQ(contents(), "[app]\nLANG=zh-cn\n");
}

TEST_F(SettingsFile, section_app_with_lang_en_gives_en_even_on_a_chinese_system) {
    env.set("LANG", "zh_CN.UTF-8");
    write("[app]\nLANG=en\n");
    EXPECT_EQ(lang(), "en");
}

TEST_F(SettingsFile, without_the_section_the_system_language_decides) {
    write("[other]\nLANG=en\n");
    env.set("LANG", "zh_CN.UTF-8");
    EXPECT_EQ(lang(), "zh-cn");
    env.set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(lang(), "en");
}

TEST_F(SettingsFile, a_missing_file_or_an_empty_value_falls_back_to_the_system_language) {
    env.set("LANG", "zh_CN.UTF-8");
    EXPECT_EQ(lang(), "zh-cn") << "no file";
    write("[app]\nLANG=\n");
    EXPECT_EQ(lang(), "zh-cn") << "empty";
    write("[app]\nLANG=   \t\n");
    EXPECT_EQ(lang(), "zh-cn") << "blank";
    write("[app]\nLANGUAGE=en\n");
    EXPECT_EQ(lang(), "zh-cn") << "another key";
}

TEST_F(SettingsFile, an_eleven_character_value_is_read_whole_into_twelve_bytes) {
    write("[app]\nLANG=abcdefghijk\n");
    EXPECT_EQ(lang(12), "abcdefghijk");
    write("[app]\nLANG=abcdefghijkl\n");
    EXPECT_EQ(lang(12), "abcdefghijk") << "a twelfth character is cut";
}

TEST_F(SettingsFile, the_fallback_is_cut_to_the_buffer_too) {
    env.set("LANG", "zh_CN.UTF-8");
    // Three bytes hold two characters of "zh-cn" and the NUL; a single byte holds just the NUL.
    EXPECT_EQ(lang(3), "zh");
    EXPECT_EQ(lang(1), "");
    settings_read_lang(nullptr, 8); // no crash
}

TEST_F(SettingsFile, cutting_never_splits_a_utf8_character) {
    write("[app]\nLANG=ab中文\n");
    EXPECT_EQ(lang(5), "ab") << "the first three bytes of 中 do not fit in 4";
    EXPECT_EQ(lang(6), "ab中");
}

// Names match in any case, blanks around names and values are dropped, and so is a matching pair
// of quotes, while a lone quote stays. The first of two equal keys wins, the value starts after
// the first '=', and a header without its closing bracket still opens the section.
TEST_F(SettingsFile, reading_follows_the_ini_rules) {
    const struct {
        const char *file;
        const char *expected;
    } cases[] = {
        {"[APP]\nlang=en\n", "en"},
        {"  [ app ]  \n   LANG   =   en   \n", "en"},
        {"[app]\r\nLANG=en\r\n", "en"},
        {"\xEF\xBB\xBF[app]\nLANG=en\n", "en"},
        {"[app]\nLANG=\"en\"\n", "en"},
        {"[app]\nLANG='en'\n", "en"},
        {"[app]\nLANG=\"en\n", "\"en"},
        {"[app]\n; LANG=xx\n# LANG=yy\nLANG=en\n", "en"},
        {"[app]\nLANG=en\nLANG=zh-cn\n", "en"},
        {"[x]\nLANG=zz\n[app]\nLANG=en", "en"},
        {"LANG=zz\n[app]\nLANG=en\n", "en"},
        {"[app\nLANG=en\n", "en"},
        {"[app]\nLANG=a=b\n", "a=b"},
        {"[app]\nnonsense line\nLANG=en\n", "en"},
        {"[app]\n[next]\nLANG=zz\n", "zh-cn"},
        {"", "zh-cn"},
    };
    // With a Chinese system, a result of "en" can come from the file alone, and "zh-cn" marks the
    // fallback.
    env.set("LANG", "zh_CN.UTF-8");
    for (const auto &c : cases) {
        write(c.file);
        EXPECT_EQ(lang(), c.expected) << c.file;
    }
}

TEST_F(SettingsFile, a_nul_byte_in_a_value_ends_it) {
    // The explicit length carries the text past the NUL; 14 bytes end at the 'n', without the
    // final newline.
    write(std::string("[app]\nLANG=e\0n\n", 14));
    EXPECT_EQ(lang(), "e");
}

TEST_F(SettingsFile, writing_keeps_every_other_line) {
    // LANG in [window] must survive, while lang in [app] is matched despite its case and its line
    // is rewritten with the key as LANG.
    write("; "
          "settings\n[window]\nwidth=1280\nLANG=keep-me\n\n[app]\nTHEME=dark\nlang=en\nSCALE=1\n\n[tail]\nx="
          "1\n");
    ASSERT_EQ(settings_write_lang("zh-cn"), 0);
    EXPECT_EQ(contents(), "; "
                          "settings\n[window]\nwidth=1280\nLANG=keep-me\n\n[app]\nTHEME=dark\nLANG=zh-"
                          "cn\nSCALE=1\n\n[tail]\nx=1\n");
}

TEST_F(SettingsFile, a_new_key_goes_after_the_last_setting_of_its_section) {
    write("[app]\nTHEME=dark\n\n[tail]\nx=1\n");
    ASSERT_EQ(settings_write_lang("en"), 0);
    EXPECT_EQ(contents(), "[app]\nTHEME=dark\nLANG=en\n\n[tail]\nx=1\n");
}

TEST_F(SettingsFile, a_missing_section_is_added_at_the_end) {
    // The last line has no line end, so the writer must close it before adding the header, here
    // with the \r\n found in the file.
    write("[window]\r\nwidth=1280");
    ASSERT_EQ(settings_write_lang("en"), 0);
    EXPECT_EQ(contents(), "[window]\r\nwidth=1280\r\n[app]\r\nLANG=en\r\n")
        << "the file's line ends are kept";
    EXPECT_EQ(lang(), "en");
}

TEST_F(SettingsFile, the_byte_order_mark_stays) {
    write("\xEF\xBB\xBF[app]\nLANG=en\n");
    ASSERT_EQ(settings_write_lang("zh-cn"), 0);
    EXPECT_EQ(contents(), "\xEF\xBB\xBF[app]\nLANG=zh-cn\n");
}

TEST_F(SettingsFile, a_value_with_a_line_break_is_refused_and_the_file_stays) {
    write("[app]\nLANG=en\n");
    // Written as it stands, this value would start a section of its own on the next read.
    EXPECT_EQ(settings_write_lang("en\n[evil]\nx=1"), -1);
    EXPECT_EQ(settings_write_lang("en\rx"), -1);
    EXPECT_EQ(settings_write_lang(nullptr), -1);
    EXPECT_EQ(contents(), "[app]\nLANG=en\n");
    EXPECT_EQ(settings_write("a]b", "k", "v"), -1);
    EXPECT_EQ(settings_write("app", "k=1", "v"), -1);
    EXPECT_EQ(settings_write("", "k", "v"), -1);
}

TEST_F(SettingsFile, writing_leaves_no_temporary_file_and_keeps_the_file_mode) {
    write("[app]\nLANG=en\n");
    chmod(path.c_str(), 0600);
    ASSERT_EQ(settings_write_lang("zh-cn"), 0);
    EXPECT_EQ(files(), std::vector<std::string>{"nativecfg.ini"});
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsFile, an_unwritable_place_fails_the_write_and_keeps_the_file) {
    settings_set_path((dir.path() + "/no such dir/nativecfg.ini").c_str());
    EXPECT_EQ(settings_write_lang("en"), -1);
    settings_set_path(dir.path().c_str()); // a directory, not a file
    EXPECT_EQ(settings_write_lang("en"), -1);
    EXPECT_EQ(lang(), "en") << "a directory reads as no file: the system language";
}

TEST_F(SettingsFile, a_huge_file_is_neither_read_nor_rewritten) {
    // The text is 14 bytes over SETTINGS_FILE_MAX. Its valid LANG=zz comes first, so a result of
    // "en" shows that not even the start is used.
    std::string big = "[app]\nLANG=zz\n" + std::string(SETTINGS_FILE_MAX, ';');
    write(big);
    EXPECT_EQ(lang(), "en");
    EXPECT_EQ(settings_write_lang("en"), -1);
    EXPECT_EQ(contents().size(), big.size());
}

TEST_F(SettingsFile, other_keys_round_trip_through_the_general_form) {
    write("[app]\nLANG=en\n");
    ASSERT_EQ(settings_write("window", "width", "1280"), 0);
    char buf[16];
    // The return value is the length of the text, 4 for "1280"; a missing key gives -1 and empties
    // the buffer.
    EXPECT_EQ(settings_read("WINDOW", "WIDTH", buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "1280");
    EXPECT_EQ(settings_read("window", "height", buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(lang(), "en");
}

// ---------------------------------------------------------------- system language

TEST(SystemLanguage, locale_names_of_mainland_chinese_qualify) {
    // Qualifying takes the language zh and the region CN, with Hans as the one script accepted
    // between them. Case, '-' or '_' as separator, and an encoding or modifier after the region
    // make no difference.
    const struct {
        const char *locale;
        bool zh_cn;
    } cases[] = {
        {"zh_CN", true},
        {"zh_CN.UTF-8", true},
        {"zh_CN.GB18030", true},
        {"zh_CN.utf8@pinyin", true},
        {"zh-CN", true},
        {"ZH_cn", true},
        {"zh_Hans_CN", true},
        {"zh-Hans-CN", true},
        {"zh_Hans_CN.UTF-8", true},
        {"zh", false},
        {"zh_TW", false},
        {"zh_TW.UTF-8", false},
        {"zh_HK", false},
        {"zh_SG", false},
        {"zh_Hant_CN", false},
        {"zh_Hans", false},
        {"en_US.UTF-8", false},
        {"C", false},
        {"POSIX", false},
        {"", false},
        {"zh_CN_x", false},
        {"zhx_CN", false},
        {nullptr, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(locale_is_zh_cn(c.locale), c.zh_cn) << (c.locale ? c.locale : "null");
}

TEST(SystemLanguage, lc_all_then_lc_messages_then_lang_decide) {
    env_guard env;
    env.set("LC_ALL", nullptr);
    env.set("LC_MESSAGES", nullptr);
    env.set("LANG", "zh_CN.UTF-8");
    EXPECT_STREQ(system_lang_name(), "zh-cn");
    env.set("LC_MESSAGES", "en_GB.UTF-8");
    EXPECT_STREQ(system_lang_name(), "en");
    env.set("LC_ALL", "zh_CN.UTF-8");
    EXPECT_STREQ(system_lang_name(), "zh-cn");
    env.set("LC_ALL", "");
    EXPECT_STREQ(system_lang_name(), "en") << "an empty variable does not count";
    env.set("LC_MESSAGES", nullptr);
    env.set("LANG", nullptr);
    EXPECT_STREQ(system_lang_name(), "en");
    EXPECT_FALSE(system_lang_is_zh_cn());
}

// ---------------------------------------------------------------- temporary directory

TEST(TempDir, tmpdir_when_it_names_a_directory_else_tmp) {
    env_guard env;
    fat_test::scratch_dir dir;
    env.set("TMPDIR", dir.path().c_str());
    // One slash ends the result whether or not TMPDIR has it, so a file name can be appended
    // directly.
    EXPECT_EQ(temp_dir_path(), dir.path() + "/");
    env.set("TMPDIR", (dir.path() + "/").c_str());
    EXPECT_EQ(temp_dir_path(), dir.path() + "/");
    env.set("TMPDIR", (dir.path() + "/missing").c_str());
    EXPECT_EQ(temp_dir_path(), "/tmp/");
    env.set("TMPDIR", "");
    EXPECT_EQ(temp_dir_path(), "/tmp/");
    env.set("TMPDIR", nullptr);
    EXPECT_EQ(temp_dir_path(), "/tmp/");
}
