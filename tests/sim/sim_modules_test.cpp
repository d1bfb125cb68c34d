// The simulator's modules on their own: hashing, key=value texts, the state file, the media
// player and its item packets, faults, options, and the engine driven with explicit time.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "sim_client.h"
#include "sim_engine.h"
#include "sim_faults.h"
#include "sim_kv.h"
#include "sim_media.h"
#include "sim_options.h"
#include "sim_sha256.h"
#include "sim_store.h"
#include "model/scene_file.h"

namespace {

// Gives two lowercase digits per byte with nothing between them, so {0xA1, 0x05} reads "a105";
// expected strings in the tests must be lowercase too. The buffer holds two digits and the NUL
// snprintf adds.
std::string hex(const uint8_t *p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

// Each call draws its own random access point key, so two fresh stores are not byte-equal. Tests
// that compare whole stores depend on this: equality after decoding can't be a leftover of the
// defaults.
std::unique_ptr<sim_store> fresh_store(const char *name = "unnamed", const char *pwd = "") {
    auto s = std::make_unique<sim_store>();
    sim_store_defaults(s.get(), name, pwd);
    return s;
}

} // namespace

// The third text is 56 bytes long, which leaves no room in its 64-byte block for the padding bit
// and the 8-byte length. It makes the hash run a second block, which the two shorter texts never
// reach.
TEST(SimSha256, matches_the_published_test_vectors) {
    struct {
        const char *text;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto &c : cases) {
        uint8_t d[SIM_SHA256_SIZE];
        sim_sha256(c.text, strlen(c.text), d);
        EXPECT_EQ(hex(d, sizeof d), c.digest) << c.text;
    }
}

TEST(SimKv, reads_lines_with_blanks_and_carriage_returns_like_the_interface) {
    // Five lines yield three pairs: "noequals" has no separator and "=empty" has no key, so both
    // are dropped, while "EMPTY=" counts as a key with an empty value. Blanks and the carriage
    // return are trimmed around both key and value.
    const char text[] = "  CMD =  CHGPWD \r\nRESULT=OK\nnoequals\n=empty\nEMPTY=\n";
    // The length leaves out the literal's own NUL, so the parser sees just the text.
    sim_kv_list kv = sim_kv_parse(text, sizeof text - 1);
    ASSERT_EQ(kv.size(), 3u);
    EXPECT_EQ(kv[0], (std::pair<std::string, std::string>{"CMD", "CHGPWD"}));
    EXPECT_EQ(kv[1], (std::pair<std::string, std::string>{"RESULT", "OK"}));
    EXPECT_EQ(kv[2], (std::pair<std::string, std::string>{"EMPTY", ""}));
}

TEST(SimKv, skips_keys_and_values_longer_than_63_bytes_and_stops_at_a_nul) {
    // One line on each side of the limit: a 64-byte key and a 64-byte value lose their whole line,
    // a 63-byte value is kept.
    std::string text =
        std::string(64, 'K') + "=v\nA=" + std::string(64, 'v') + "\nB=" + std::string(63, 'w') + "\nC=1";
    // The NUL replaces the "1" of "C=1", so C ends with an empty value, and the "after" appended
    // next must not become part of it.
    text[text.size() - 1] = '\0';
    text += "after";
    sim_kv_list kv = sim_kv_parse(text.data(), text.size());
    ASSERT_EQ(kv.size(), 2u);
    EXPECT_EQ(kv[0].first, "B");
    EXPECT_EQ(kv[1], (std::pair<std::string, std::string>{"C", ""}));
    // The lookup returns a pointer to the value, so a key with an empty value can be told from an
    // absent key, which gives null.
    EXPECT_EQ(sim_kv_find(kv, "C")->size(), 0u);
    EXPECT_EQ(sim_kv_find(kv, "D"), nullptr);
}

TEST(SimSettings, ipv4_addresses_are_four_numbers_below_256) {
    // Leading zeros are accepted as long as a part has at most three digits: "010" passes here and
    // "0001" is refused below.
    for (const char *good : {"0.0.0.0", "192.168.1.23", "255.255.255.255", "010.1.1.1"})
        EXPECT_TRUE(sim_ipv4_valid(good)) << good;
    // Covers the empty text, too few and too many parts, a part above 255, an empty part, letters,
    // a trailing blank, a sign and a trailing dot. The whole text must be consumed, not just a
    // valid beginning.
    for (const char *bad : {"", "1.2.3", "1.2.3.4.5", "192.168.1.300", "1..2.3", "a.b.c.d", "1.2.3.4 ",
                            "1.2.3.-4", "0001.2.3.4", "1.2.3.4."})
        EXPECT_FALSE(sim_ipv4_valid(bad)) << bad;
}

TEST(SimSettings, values_are_checked_by_kind) {
    // Settings are checked through their index, so a name is looked up first. The access point key
    // needs at least 8 characters; the two lines below sit on either side of that limit.
    int ap_key = sim_setting_find("AP_KEY");
    EXPECT_FALSE(sim_setting_valid(ap_key, "1234567"));
    EXPECT_TRUE(sim_setting_valid(ap_key, "12345678"));
    // Unlike a network name, the station key may be empty; once it has any text, a short one is
    // refused.
    EXPECT_TRUE(sim_setting_valid(sim_setting_find("STA_KEY"), ""));
    EXPECT_FALSE(sim_setting_valid(sim_setting_find("STA_KEY"), "short"));
    EXPECT_FALSE(sim_setting_valid(sim_setting_find("AP_SSID"), ""));
    // One character above the 32 that a network name may have.
    EXPECT_FALSE(sim_setting_valid(sim_setting_find("AP_SSID"), std::string(33, 'x')));
    EXPECT_TRUE(sim_setting_valid(sim_setting_find("WIFI_MODE"), "sta"));
    EXPECT_FALSE(sim_setting_valid(sim_setting_find("WIFI_MODE"), "station"));
    EXPECT_FALSE(sim_setting_valid(sim_setting_find("ETH_DHCP"), "yes"));
    EXPECT_FALSE(sim_setting_valid(sim_setting_find("AP_SSID"), "tab\there"));
    // A name that is not a setting gives -1, so callers have to test the index before using it to
    // reach into the settings.
    EXPECT_EQ(sim_setting_find("PWD"), -1);
}

// Equal passwords give different digests because each record gets its own salt. A password can
// therefore be tested only through sim_password_check with its own record, not by comparing two
// records.
TEST(SimPassword, only_the_right_password_matches_and_records_are_salted) {
    sim_password a, b;
    sim_password_set(&a, "secret1");
    sim_password_set(&b, "secret1");
    EXPECT_TRUE(sim_password_check(&a, "secret1"));
    EXPECT_FALSE(sim_password_check(&a, "secret2"));
    EXPECT_FALSE(sim_password_check(&a, ""));
    EXPECT_NE(memcmp(a.digest, b.digest, sizeof a.digest), 0);
    // An empty password is a real password here: it matches itself and nothing else, rather than
    // switching the check off.
    sim_password empty;
    sim_password_set(&empty, "");
    EXPECT_TRUE(sim_password_check(&empty, ""));
    EXPECT_FALSE(sim_password_check(&empty, "x"));
}

// The limit counts characters, not bytes, so eight three-byte characters pass although they take
// 24 bytes. Blanks and tabs are refused wherever they stand.
TEST(SimPassword, at_most_eight_characters_without_blanks) {
    EXPECT_TRUE(sim_password_acceptable(""));
    EXPECT_TRUE(sim_password_acceptable("12345678"));
    EXPECT_TRUE(sim_password_acceptable("密码密码密码密码")); // 8 characters, 24 bytes
    EXPECT_FALSE(sim_password_acceptable("123456789"));
    EXPECT_FALSE(sim_password_acceptable("a b"));
    EXPECT_FALSE(sim_password_acceptable("a\tb"));
}

TEST(SimStore, a_new_mixer_has_the_default_image_in_every_scene_and_a_random_access_point_key) {
    auto s = fresh_store("desk", "pw");
    uint16_t defaults[PARAM_COUNT];
    param_defaults_build(defaults, PARAM_COUNT);
    EXPECT_EQ(memcmp(s->image, defaults, sizeof defaults), 0);
    // A sample from the last of the scenes this test touches: index 15, word 91 must equal the
    // same word of the default image.
    EXPECT_EQ(s->scenes[15].words[91], defaults[91]);
    // Scene names count from 1 while the array counts from 0, so index 2 is "Mode3".
    EXPECT_STREQ(s->scenes[2].name, "Mode3");
    EXPECT_STREQ(s->devname, "desk");
    EXPECT_STREQ(s->strip_names[0], "");
    EXPECT_TRUE(sim_password_check(&s->password, "pw"));
    // A second store is needed to see that the key is drawn anew each time and is not a constant
    // that merely passes the length check.
    auto t = fresh_store();
    EXPECT_TRUE(sim_setting_valid(SET_AP_KEY, s->settings[SET_AP_KEY]));
    EXPECT_STRNE(s->settings[SET_AP_KEY], t->settings[SET_AP_KEY]);
}

TEST(SimStore, encoding_and_decoding_keeps_everything) {
    auto s = fresh_store("mixer", "abc");
    // Changes one thing in each area of the store, so an area left out of the encoding shows up as
    // a difference: the live image, a scene's words and name, a strip name and a setting.
    s->image[100] = 4242;
    s->scenes[4].words[2000] = 7;
    sim_name_set(s->scenes[4].name, "Live", 4);
    sim_name_set(s->strip_names[39], "Vocals", 6);
    snprintf(s->settings[SET_ETH_IP], sizeof s->settings[SET_ETH_IP], "10.0.0.9");
    std::vector<uint8_t> bytes = sim_store_encode(s.get());
    auto d = fresh_store();
    std::string why;
    ASSERT_TRUE(sim_store_decode(d.get(), bytes.data(), bytes.size(), &why)) << why;
    // Compares the raw memory, so bytes behind a string's terminator and any padding count as
    // well. This works only while sim_store is a flat struct without pointers or containers;
    // adding such a member would break the comparison.
    EXPECT_EQ(memcmp(d.get(), s.get(), sizeof(sim_store)), 0);
    EXPECT_TRUE(sim_password_check(&d->password, "abc"));
}

// Searches the encoded bytes for the password as plain text. The password is long and unusual
// enough not to turn up by chance among the other data.
TEST(SimStore, the_file_never_holds_the_password_in_clear) {
    auto s = fresh_store("mixer", "Zq8#kP2w");
    std::vector<uint8_t> bytes = sim_store_encode(s.get());
    std::string blob(bytes.begin(), bytes.end());
    EXPECT_EQ(blob.find("Zq8#kP2w"), std::string::npos);
}

TEST(SimStore, a_short_or_damaged_file_is_refused_and_leaves_the_state_untouched) {
    auto s = fresh_store();
    // Makes the encoded state differ from the target, which is marked with 999 in another word. A
    // decode that wrote into its target before finishing its checks would lose that mark.
    s->image[5] = 1;
    std::vector<uint8_t> good = sim_store_encode(s.get());
    auto target = fresh_store();
    target->image[100] = 999;
    std::string why;
    // Cuts the file at nothing, within its first bytes, in the middle and one byte before the end.
    // Each refusal must also come with a reason.
    for (size_t len : {size_t(0), size_t(7), size_t(19), good.size() / 2, good.size() - 1}) {
        EXPECT_FALSE(sim_store_decode(target.get(), good.data(), len, &why)) << len;
        EXPECT_FALSE(why.empty());
    }
    // Flips a single bit at places from the first byte to near the end. The length stays right, so
    // the damage has to be noticed from the content.
    for (size_t at : {size_t(0), size_t(9), size_t(20), good.size() / 3, good.size() - 2}) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0x10;
        EXPECT_FALSE(sim_store_decode(target.get(), bad.data(), bad.size(), &why)) << at;
    }
    // One extra byte after a complete file is refused too: the length has to match exactly, not
    // just be sufficient.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(sim_store_decode(target.get(), longer.data(), longer.size(), &why));
    // Checked once after all the refusals, since none of them may have touched the target.
    EXPECT_EQ(target->image[100], 999);
}

TEST(SimStore, saving_replaces_the_file_in_one_step_readable_only_by_its_owner) {
    temp_dir dir;
    std::string path = (dir.path / "state.bin").string();
    auto s = fresh_store();
    // A file that doesn't exist has its own result, so a caller can tell a first start from a
    // damaged file. The reason pointer may be null here.
    EXPECT_EQ(sim_store_load(s.get(), path.c_str(), nullptr), SIM_LOAD_MISSING);
    s->image[300] = 12;
    std::string why;
    ASSERT_TRUE(sim_store_save(s.get(), path.c_str(), true, &why)) << why;
    // The second save meets an existing file, which is the case where replacing matters; the load
    // at the end must give 13, not the 12 of the first save.
    s->image[300] = 13;
    ASSERT_TRUE(sim_store_save(s.get(), path.c_str(), false, &why)) << why;
    size_t files = 0;
    for (auto &e : std::filesystem::directory_iterator(dir.path)) {
        (void)e;
        files++;
    }
    EXPECT_EQ(files, 1u); // no temporary file left behind
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto t = fresh_store();
    EXPECT_EQ(sim_store_load(t.get(), path.c_str(), &why), SIM_LOAD_OK);
    EXPECT_EQ(t->image[300], 13);
}

TEST(SimStore, saving_into_a_missing_folder_fails_with_a_reason) {
    auto s = fresh_store();
    std::string why;
    EXPECT_FALSE(sim_store_save(s.get(), "/nonexistent-folder-ktm20/state.bin", false, &why));
    // The reason has to name the path, so that a user sees which folder is wrong.
    EXPECT_NE(why.find("nonexistent"), std::string::npos);
}

TEST(SimMedia, an_ascii_item_packet_has_its_fields_big_endian_and_a_byte_sum) {
    uint8_t p[ITEM_PACKET_MAX];
    // The two numbers have different bytes throughout, so a swapped or shifted byte can't go
    // unnoticed.
    size_t n = sim_media_item_packet(ITEM_TYPE_ENTRY, 0x0102, ITEM_FLAG_FILE | ITEM_FLAG_LAST, 0xA1B2C3D4,
                                     "a.mp3", p);
    // 3 bytes of start and length, then the 10 that every item has (type, two-byte number, flags,
    // one more byte, four-byte id, and the sum at the end), then "a.mp3" with its NUL: 3 + 10 + 6
    // = 19.
    ASSERT_EQ(n, 3u + 10 + 6);
    EXPECT_EQ(p[0], 0xAA);
    EXPECT_EQ(p[1] << 8 | p[2], 16); // L = 10 + name bytes
    EXPECT_EQ(p[3], ITEM_TYPE_ENTRY);
    EXPECT_EQ(p[4], 0x01);
    EXPECT_EQ(p[5], 0x02);
    EXPECT_EQ(p[6], ITEM_FLAG_FILE | ITEM_FLAG_LAST);
    EXPECT_EQ(hex(p + 8, 4), "a1b2c3d4");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(p + 12)), "a.mp3");
    // The sum runs modulo 256 over everything before it, the start byte and the length included.
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < n; i++)
        sum = uint8_t(sum + p[i]);
    EXPECT_EQ(p[n - 1], sum);
}

TEST(SimMedia, a_non_ascii_name_goes_as_utf16_little_endian_with_a_terminating_zero_unit) {
    uint8_t p[ITEM_PACKET_MAX];
    size_t n = sim_media_item_packet(ITEM_TYPE_ENTRY, 0, 0, 5, "月a", p);
    // The caller passed no flags: the packet builder sets this one itself when the name is not
    // plain ASCII.
    EXPECT_EQ(p[6] & ITEM_FLAG_UTF16, ITEM_FLAG_UTF16);
    // Two units and the zero unit take 6 bytes, so the packet is as long as the one for "a.mp3";
    // only the flag tells the two encodings apart.
    ASSERT_EQ(n, 3u + 10 + 6);
    EXPECT_EQ(hex(p + 12, 6), "0867"
                              "6100"
                              "0000"); // U+6708, 'a', 0
}

TEST(SimMedia, long_names_are_cut_to_what_the_interface_keeps) {
    uint8_t p[ITEM_PACKET_MAX];
    size_t n = sim_media_item_packet(ITEM_TYPE_ENTRY, 0, 0, 5, std::string(300, 'x'), p);
    // 13 is what surrounds the name: 12 bytes before it and the sum after it. What remains is the
    // name with its terminator.
    EXPECT_EQ(n - 13, ITEM_NAME_MAX); // 125 bytes and a NUL
    std::string wide;
    for (int i = 0; i < 100; i++)
        wide += "中";
    // Cutting happens in whole units, with room left for the zero unit: 62 * 2 + 2 = 126 bytes,
    // the same limit as 125 + 1 for ASCII.
    n = sim_media_item_packet(ITEM_TYPE_ENTRY, 0, 0, 5, wide, p);
    EXPECT_EQ(n - 13, ITEM_NAME_MAX); // 62 units and a zero unit
    EXPECT_LE(n, ITEM_PACKET_MAX);
}

TEST(SimMedia, invalid_utf8_and_characters_outside_the_bmp_become_question_marks) {
    uint8_t p[ITEM_PACKET_MAX];
    // The two-byte lead lacks its continuation byte, so it alone turns into a question mark and
    // the "(" after it survives. The four-byte character becomes one question mark, not four and
    // not a surrogate pair.
    sim_media_item_packet(ITEM_TYPE_ENTRY, 0, 0, 5, "\xC3(\xF0\x9F\x8E\xB5", p);
    EXPECT_EQ(hex(p + 12, 8), "3f00"
                              "2800"
                              "3f00"
                              "0000");
}

TEST(SimMedia, a_four_byte_lead_is_one_question_mark_with_up_to_three_bytes_after_it) {
    uint8_t p[ITEM_PACKET_MAX];
    // Whatever follows the lead goes with it, continuation or not; at the end, what is left.
    sim_media_item_packet(ITEM_TYPE_ENTRY, 0, 0, 5,
                          "\xF0"
                          "abcd\xC3\xA9\xF4\x90",
                          p);
    EXPECT_EQ(hex(p + 12, 10), "3f00"
                               "6400"
                               "e900"
                               "3f00"
                               "0000");
}

TEST(SimMedia, the_demo_disk_lists_folder_files_before_descending) {
    sim_disk d;
    sim_disk_demo(&d);
    std::vector<std::string> names;
    // The song list holds indexes into the nodes in playing order, not the names themselves.
    for (int n : d.songs)
        names.push_back(d.nodes[size_t(n)].name);
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[0], "Soundcheck.wav");
    EXPECT_EQ(names[1], "Pink Noise.wav");
    EXPECT_EQ(names[2], "Sunrise Drive.mp3");
    EXPECT_EQ(names[7], "Canon in D.ape");
    EXPECT_EQ(names[10], "小河流水.mp3");
    EXPECT_EQ(d.by_id.size(), d.nodes.size()); // ids are unique
}

TEST(SimMedia, a_generated_library_spreads_its_songs_over_albums_in_genre_folders) {
    struct row {
        // 360 songs in 24 albums divide evenly into 15 each; 10 songs in 7 albums do not, so three
        // albums get 2 and four get 1; with no songs the three albums must still exist.
        int folders, songs;
    } rows[] = {{24, 360}, {200, 5000}, {7, 10}, {3, 0}};
    for (const row &c : rows) {
        sim_disk d;
        sim_disk_library(&d, c.folders, c.songs);
        EXPECT_EQ(d.songs.size(), size_t(c.songs)) << c.folders;
        int albums = 0;
        size_t fewest = SIZE_MAX, most = 0;
        for (const sim_disk_node &n : d.nodes) {
            // Node 0 is the root, so a parent of 0 marks a genre folder. Songs, genre folders and
            // the root are passed over, which leaves the albums.
            if (!n.dir || n.parent <= 0) continue;
            ++albums;
            EXPECT_EQ(d.nodes[size_t(n.parent)].parent, 0) << n.name; // album in a genre in the root
            fewest = std::min(fewest, n.children.size());
            most = std::max(most, n.children.size());
            for (int k : n.children) {
                EXPECT_FALSE(d.nodes[size_t(k)].dir);
                // Every generated name needs an extension the player recognises as audio; 0 means
                // it is not one.
                EXPECT_NE(sim_media_format_of(d.nodes[size_t(k)].name), 0) << d.nodes[size_t(k)].name;
            }
        }
        EXPECT_EQ(albums, c.folders);
        // Songs are dealt out evenly: no album may have more than one song above the smallest.
        EXPECT_LE(most - fewest, 1u);
        EXPECT_EQ(d.by_id.size(), d.nodes.size());
    }
    sim_disk a, b;
    sim_disk_library(&a, 24, 360);
    sim_disk_library(&b, 24, 360);
    EXPECT_EQ(a.nodes.back().name, b.nodes.back().name); // the same disk every time
}

TEST(SimMedia, a_folder_tree_is_read_with_audio_files_only_sorted_folders_first) {
    temp_dir dir;
    std::filesystem::create_directories(dir.path / "b-folder" / "inner");
    // Each temporary stream closes at the end of its statement, so the bytes are on disk before
    // the folder is read. The size matters here: the duration below is estimated from it.
    std::ofstream(dir.path / "z.mp3") << std::string(32000, 'x');
    std::ofstream(dir.path / "a.txt") << "not audio";
    std::ofstream(dir.path / ".hidden.mp3") << "x";
    std::ofstream(dir.path / "B.FLAC") << "x";
    std::ofstream(dir.path / "b-folder" / "inner" / "deep.wav") << "x";
    // Points back to the folder it lies in. Following it would never end, and the root below must
    // list neither it nor anything reached through it.
    std::filesystem::create_symlink(dir.path, dir.path / "loop");
    sim_disk d;
    std::string why;
    ASSERT_TRUE(sim_disk_from_dir(&d, dir.path.string(), &why)) << why;
    const auto &root = d.nodes[0].children;
    // Of the six entries three remain: the text file, the hidden file and the link are left out.
    // The upper-case extension still counts as audio.
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(d.nodes[size_t(root[0])].name, "b-folder");
    EXPECT_EQ(d.nodes[size_t(root[1])].name, "B.FLAC");
    EXPECT_EQ(d.nodes[size_t(root[2])].name, "z.mp3");
    EXPECT_EQ(d.nodes[size_t(root[2])].duration_s, 5u); // 2 s at 128 kbit/s, raised to the minimum
    // The two files in the root and the one two folders down, which shows that the search goes
    // below the first level.
    EXPECT_EQ(d.songs.size(), 3u);
    // A path to a plain file is refused, even when that file is audio.
    EXPECT_FALSE(sim_disk_from_dir(&d, (dir.path / "z.mp3").string(), &why));
}

TEST(SimMedia, the_player_loads_plays_steps_and_wraps) {
    sim_media m;
    sim_disk d;
    sim_disk_demo(&d);
    // The disk moves into the player, so from here on its songs are read through m.disk and d must
    // not be used.
    sim_media_plug(&m, std::move(d));
    sim_media_peer peer;
    std::vector<uint8_t> reply;
    // An instruction has three bytes with its code last; the bytes before it can carry an
    // argument, which is zero for these.
    const uint8_t udisk[] = {0, 0, 0xA8}, play[] = {0, 0, 0xA0}, prev[] = {0, 0, 0xA4}, next[] = {0, 0, 0xA6};
    ASSERT_TRUE(sim_media_command(&m, &peer, udisk, 3, &reply));
    EXPECT_EQ(sim_media_player_state(&m), MEDIA_LOADED);
    sim_media_command(&m, &peer, play, 3, &reply);
    EXPECT_EQ(sim_media_player_state(&m), MEDIA_PLAYING);
    // The first song is loaded, so one step back wraps to the last song, and the step forward
    // after it wraps round to the first again.
    sim_media_command(&m, &peer, prev, 3, &reply);
    EXPECT_EQ(m.song, m.disk.songs.back());
    sim_media_command(&m, &peer, next, 3, &reply);
    EXPECT_EQ(m.song, m.disk.songs.front());
    // These instructions change the player without answering; whatever they want to send would
    // have been added here.
    EXPECT_TRUE(reply.empty());
    // Reaching the exact length is enough to go on to the next song, and the change is flagged so
    // that it can be reported.
    sim_media_advance(&m, 65 * 1000); // Soundcheck is 65 s long
    EXPECT_EQ(m.song, m.disk.songs[1]);
    EXPECT_TRUE(m.playing_changed);
}

TEST(SimMedia, repeat_one_restarts_the_same_song) {
    sim_media m;
    sim_disk d;
    sim_disk_demo(&d);
    sim_media_plug(&m, std::move(d));
    sim_media_peer peer;
    std::vector<uint8_t> reply;
    // Three instructions in one payload, run in order: choose the disk, repeat one song, play.
    const uint8_t cmds[] = {0, 0, 0xA8, 0, 0, 0xAA, 0, 0, 0xA0};
    ASSERT_TRUE(sim_media_command(&m, &peer, cmds, sizeof cmds, &reply));
    EXPECT_EQ(m.repeat, MEDIA_REPEAT_ONE);
    int song = m.song;
    sim_media_advance(&m, 66 * 1000);
    EXPECT_EQ(m.song, song);
    // 66 s into a 65 s song leaves about 1 s of the second round, so the time must start again
    // rather than run on.
    EXPECT_LT(m.elapsed_ms, 2000u);
}

TEST(SimMedia, a_payload_that_is_not_whole_instructions_is_refused) {
    sim_media m;
    sim_media_peer peer;
    std::vector<uint8_t> reply;
    // A whole instruction followed by one stray byte. The length is checked before anything runs,
    // so even the complete first instruction has no effect. An empty payload is refused as well.
    const uint8_t cmds[] = {0, 0, 0xA8, 0};
    EXPECT_FALSE(sim_media_command(&m, &peer, cmds, sizeof cmds, &reply));
    EXPECT_EQ(m.source, MEDIA_SRC_NONE);
    EXPECT_FALSE(sim_media_command(&m, &peer, cmds, 0, &reply));
}

TEST(SimMedia, status_and_position_payloads_follow_the_frame_layout) {
    sim_media m;
    sim_disk d;
    sim_disk_demo(&d);
    sim_media_plug(&m, std::move(d));
    sim_media_peer peer;
    std::vector<uint8_t> reply;
    // Chooses the disk, steps to the second song and plays it, so that the song number below
    // differs from the one a fresh player would give.
    const uint8_t cmds[] = {0, 0, 0xA8, 0, 0, 0xA6, 0, 0, 0xA0};
    sim_media_command(&m, &peer, cmds, sizeof cmds, &reply);
    // 61500 ms shows as 1 min 1 s: the half second is dropped, not rounded up.
    sim_media_advance(&m, 61500);
    uint8_t s[MEDIA_STATUS_PAYLOAD];
    sim_media_status(&m, s);
    EXPECT_EQ(s[0], MEDIA_DEV_UDISK);
    EXPECT_EQ(s[1], MEDIA_SRC_UDISK);
    EXPECT_EQ(s[2], MEDIA_PLAYING);
    EXPECT_EQ(s[5] | s[6] << 8, 11); // song count, little-endian
    // Song numbers on the wire count from 1, while the song list is indexed from 0.
    EXPECT_EQ(s[7] | s[8] << 8, 2);  // Pink Noise is the second song
    EXPECT_EQ(s[9], 1);              // 1 min
    EXPECT_EQ(s[10], 1);             // 1 s
    EXPECT_EQ(s[11], 2 << 4 | 0);    // WAV, repeat all
    // Writes a different payload into the same buffer: a kind byte, the length of the song and its
    // id. The id has its high byte first, unlike the two counts in the status payload.
    sim_media_position(&m, s);
    EXPECT_EQ(s[0], MEDIA_STATUS_POSITION);
    EXPECT_EQ(s[1], 1);
    EXPECT_EQ(s[2], 2); // 120 s = 2:00
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(uint32_t(s[4] << 24 | s[5] << 16 | s[6] << 8 | s[7]), sim_media_song_id(&m));
}

TEST(SimMedia, bluetooth_reports_connection_and_playing_as_zero_bytes) {
    sim_media m;
    sim_media_peer peer;
    std::vector<uint8_t> reply;
    const uint8_t bt[] = {0, 0, 0xC7}, toggle[] = {0, 0, 0xA2};
    sim_media_command(&m, &peer, bt, 3, &reply);
    uint8_t s[MEDIA_STATUS_PAYLOAD];
    sim_media_status(&m, s);
    EXPECT_EQ(s[1], MEDIA_SRC_BLUETOOTH);
    // The sense is inverted: 1 means no connection, and both bytes turn to 0 once a device is
    // connected and playing.
    EXPECT_EQ(s[10], 1);
    sim_media_bluetooth(&m, true);
    sim_media_command(&m, &peer, toggle, 3, &reply);
    sim_media_status(&m, s);
    EXPECT_EQ(s[10], 0);
    EXPECT_EQ(s[11], 0);
    EXPECT_EQ(s[2], MEDIA_PLAYING);
}

TEST(SimMedia, the_digital_input_is_chosen_by_its_argument_and_reported_in_the_state_byte) {
    sim_media m;
    sim_media_peer peer;
    std::vector<uint8_t> reply;
    const uint8_t optical[] = {3, 0, 0xC3}, bad[] = {4, 0, 0xC3};
    // Argument 4 is out of range and goes first, while no source is chosen yet, so a source set by
    // it would show.
    sim_media_command(&m, &peer, bad, 3, &reply);
    EXPECT_EQ(m.source, MEDIA_SRC_NONE);
    sim_media_command(&m, &peer, optical, 3, &reply);
    EXPECT_EQ(m.source, MEDIA_SRC_DIGITAL);
    // With this source the state byte carries the chosen input instead of a playing state;
    // argument 3 comes back as 2.
    EXPECT_EQ(sim_media_player_state(&m), 2);
}

TEST(SimMedia, a_recording_becomes_a_new_song_on_the_disk) {
    sim_media m;
    sim_disk d;
    sim_disk_demo(&d);
    sim_media_plug(&m, std::move(d));
    sim_media_peer peer;
    std::vector<uint8_t> reply;
    // The first instruction chooses recording and the second starts it. The same code sent again
    // later stops it, so its meaning depends on the current state.
    const uint8_t rec[] = {0, 0, 0xC8, 0, 0, 0xE0};
    const uint8_t stop[] = {0, 0, 0xE0};
    sim_media_command(&m, &peer, rec, sizeof rec, &reply);
    EXPECT_EQ(sim_media_player_state(&m), MEDIA_RECORDING);
    sim_media_advance(&m, 3000);
    uint8_t s[MEDIA_STATUS_PAYLOAD];
    sim_media_status(&m, s);
    // While recording, this byte counts the seconds recorded so far.
    EXPECT_EQ(s[10], 3);
    sim_media_command(&m, &peer, stop, sizeof stop, &reply);
    EXPECT_EQ(sim_media_player_state(&m), MEDIA_IDLE);
    // The demo disk has 11 songs; the recording is added as the twelfth, at the end of the list.
    EXPECT_EQ(m.disk.songs.size(), 12u);
    EXPECT_EQ(m.disk.nodes[size_t(m.disk.songs.back())].name, "REC0001.WAV");
}

TEST(SimMedia, chunks_carry_at_most_ten_bytes_in_twelve_byte_payloads) {
    std::vector<uint8_t> stream(23);
    // Counts from 1, so that no data byte is zero and a zero in the last chunk can only be
    // filling.
    for (size_t i = 0; i < stream.size(); i++)
        stream[i] = uint8_t(i + 1);
    std::vector<std::vector<uint8_t>> chunks;
    sim_media_chunks(stream, &chunks);
    // 23 bytes split into 10, 10 and 3. Each payload has a kind byte, a count and ten places for
    // data.
    ASSERT_EQ(chunks.size(), 3u);
    for (auto &c : chunks) {
        EXPECT_EQ(c.size(), MEDIA_STATUS_PAYLOAD);
        EXPECT_EQ(c[0], MEDIA_STATUS_ITEMS);
    }
    EXPECT_EQ(chunks[0][1], 10);
    EXPECT_EQ(chunks[2][1], 3);
    // The third chunk starts at stream index 20, whose value is 21. Its data fills bytes 2 to 4,
    // so byte 5 is the first unused one.
    EXPECT_EQ(chunks[2][2], 21);
    EXPECT_EQ(chunks[2][5], 0);
}

TEST(SimFaults, shares_of_zero_and_one_hundred_percent_are_exact_and_a_seed_repeats) {
    sim_faults f;
    sim_faults_seed(&f, 7);
    int hits = 0;
    for (int i = 0; i < 1000; i++) {
        // Tested on every round because the generator moves on: 0 and 100 percent have to hold for
        // any number it draws, not just for the first.
        EXPECT_FALSE(sim_faults_chance(&f, 0));
        EXPECT_TRUE(sim_faults_chance(&f, 100));
        hits += sim_faults_chance(&f, 30);
    }
    // About 300 hits are expected. The seed is fixed, so the count is the same on every run and
    // the wide limits can't fail now and then.
    EXPECT_GT(hits, 200);
    EXPECT_LT(hits, 400);
    // Two generators with the same seed are asked in turn, which also shows that each keeps its
    // own state.
    sim_faults g;
    sim_faults_seed(&g, 7);
    sim_faults h;
    sim_faults_seed(&h, 7);
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(sim_faults_chance(&g, 50), sim_faults_chance(&h, 50));
}

TEST(SimFaults, a_corrupted_frame_always_fails_its_checksum) {
    sim_faults f;
    sim_faults_seed(&f, 3);
    std::vector<uint8_t> good = build_frame(CMD_PARAM_READ, pair_list({{100, 5}, {200, 6}}));
    // The generator carries on from round to round while the frame is copied afresh, so each round
    // damages an intact frame with newly drawn numbers.
    for (int i = 0; i < 500; i++) {
        std::vector<uint8_t> bad = good;
        sim_faults_corrupt(&f, bad.data(), bad.size());
        EXPECT_NE(bad, good);
        // The start and length bytes are compared first, because the check can only be trusted to
        // cover the same bytes when these are unchanged. Damage to either already makes the frame
        // invalid.
        bool still_valid =
            bad[0] == 0x80 && bad[1] == good[1] && frame_check_datagram(bad.data(), bad.size());
        EXPECT_FALSE(still_valid);
    }
}

TEST(SimOptions, bad_options_are_refused_with_a_reason) {
    struct {
        std::vector<const char *> args;
        const char *reason;
    } cases[] = {
        {{"--port", "70000"}, "--port"},
        {{"--port"}, "--port"},
        {{"--bind", "localhost"}, "--bind"},
        {{"--model", "0x123"}, "--model"},
        {{"--device-code", "xyz"}, "--device-code"},
        {{"--password", "with space"}, "--password"},
        {{"--password", "123456789"}, "--password"},
        {{"--name", "123456789012345678901234567890123"}, "--name"},
        {{"--frobnicate"}, "unknown option"},
        {{"--tcp=5"}, "--tcp"},
        {{"--restart-ms", "-1"}, "--restart-ms"},
    };
    // Each reason must name the option at fault, not just say that something failed. The parser
    // takes argv in the shape of main, so a program name goes in front, and the casts only drop
    // const to fit that signature.
    for (auto &c : cases) {
        std::vector<char *> argv = {const_cast<char *>("ktm20-sim")};
        for (const char *a : c.args)
            argv.push_back(const_cast<char *>(a));
        sim_options opt;
        std::string error;
        EXPECT_EQ(sim_options_parse(int(argv.size()), argv.data(), &opt, &error), SIM_PARSE_ERROR)
            << c.args[0];
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(SimOptions, the_defaults_are_the_mixer_port_on_loopback_and_values_are_taken) {
    // Read before any parsing: the defaults live in the struct itself, and an empty command line
    // leaves them standing.
    sim_options def;
    EXPECT_EQ(def.bind, "127.0.0.1");
    EXPECT_EQ(def.port, 8086);
    EXPECT_EQ(def.tcp_port, -1);
    // Mixes both ways of giving a value, "--port=9000" and "--model 0x21". "--tcp" stands alone
    // and must not take "--model" as its value.
    const char *args[] = {"ktm20-sim", "--port=9000", "--tcp",  "--model",    "0x21", "--device-code",
                          "E003",      "--state",     "/tmp/x", "--password", "pw",   "--name",
                          "Stage"};
    sim_options opt;
    std::string error;
    // The array has no null pointer at its end, so the parser has to go by the count of 13.
    ASSERT_EQ(sim_options_parse(13, const_cast<char **>(args), &opt, &error), SIM_PARSE_OK) << error;
    EXPECT_EQ(opt.port, 9000);
    EXPECT_EQ(opt.tcp_port, 8087);
    EXPECT_EQ(opt.config.device_model, 0x21);
    EXPECT_EQ(opt.config.device_code, 0xE003);
    EXPECT_EQ(opt.state_path, "/tmp/x");
    EXPECT_EQ(opt.config.default_password, "pw");
    EXPECT_EQ(opt.config.default_name, "Stage");
    const char *help[] = {"ktm20-sim", "--help"};
    // Help has its own result, so a caller can print the text without treating it as an error.
    EXPECT_EQ(sim_options_parse(2, const_cast<char **>(help), &opt, &error), SIM_PARSE_HELP);
}

// The engine with explicit time: what needs many seconds over real sockets.
class SimEngine : public ::testing::Test {
protected:
    // Every test gets its own fixture and so its own engine, with client 1 known since time 1000.
    // Times are milliseconds passed in by the test; no clock and no socket is involved.
    void SetUp() override {
        e = sim_engine_create(sim_config{}, 1000);
        sim_engine_peer_add(e.get(), 1, false, 1000);
    }
    // Wraps a payload in a valid frame and hands it over as coming from client 1. Bytes that are
    // already a whole datagram go to sim_engine_receive directly.
    void receive(uint8_t cmd, const std::vector<uint8_t> &payload, uint32_t now = 1000) {
        std::vector<uint8_t> f = build_frame(cmd, payload);
        sim_engine_receive(e.get(), 1, f.data(), f.size(), now);
    }
    // Empties the engine's queue while returning it, so the next call shows only what was sent
    // since. Calling it without using the result discards answers a test doesn't care about.
    std::vector<sim_packet> take() {
        std::vector<sim_packet> out;
        out.swap(e->out);
        return out;
    }
    std::unique_ptr<sim_engine> e;
};

TEST_F(SimEngine, an_unechoed_report_is_sent_four_times_then_given_up) {
    receive(CMD_PARAM_READ, id_list({1})); // makes the client a listener
    take();
    ASSERT_TRUE(sim_engine_set(e.get(), {{100, 9}}, 1000));
    std::vector<sim_packet> first = take();
    ASSERT_EQ(first.size(), 1u);
    // Starts at 1 because the first send has already been taken from the queue; the loop then has
    // to find exactly three repeats.
    int sent = 1;
    for (uint32_t t = 1000; t <= 3000; t += 10) {
        sim_engine_tick(e.get(), t);
        for (const sim_packet &p : take()) {
            // Ticking can produce other packets as well; only reports are counted.
            if (p.bytes[2] != CMD_PARAM_REPORT) continue;
            // A repeat must be the same frame byte for byte, so it can't pick up a newer value or
            // number on the way.
            EXPECT_EQ(memcmp(p.bytes, first[0].bytes, p.len), 0);
            sent++;
        }
    }
    EXPECT_EQ(sent, 4);
    EXPECT_EQ(e->stats.expired, 1u);
    EXPECT_EQ(sim_engine_pending_reports(e.get()), 0u);
}

TEST_F(SimEngine, an_echoed_report_is_not_sent_again) {
    receive(CMD_PARAM_READ, id_list({1}));
    take();
    sim_engine_set(e.get(), {{100, 9}}, 1000);
    sim_packet r = take()[0];
    // The client confirms a report by sending the very same bytes back, here 10 ms later.
    sim_engine_receive(e.get(), 1, r.bytes, r.len, 1010);
    for (uint32_t t = 1000; t <= 3000; t += 10)
        sim_engine_tick(e.get(), t);
    // The original report left the queue before the echo, so any report found now would be a
    // repeat.
    for (const sim_packet &p : take())
        EXPECT_NE(p.bytes[2], CMD_PARAM_REPORT);
    EXPECT_EQ(e->stats.echoes, 1u);
}

TEST_F(SimEngine, clients_that_only_probe_or_ask_the_identity_get_no_reports) {
    receive(CMD_IDENTITY, {0});
    const uint8_t probe[] = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};
    sim_engine_receive(e.get(), 1, probe, sizeof probe, 1000);
    EXPECT_TRUE(sim_engine_listeners(e.get(), 1000).empty());
    receive(CMD_PARAM_READ, id_list({1}));
    EXPECT_EQ(sim_engine_listeners(e.get(), 1000).size(), 1u);
    // The last frame came at 1000, so at 11000 the client has been silent long enough to be
    // dropped from the listeners.
    EXPECT_TRUE(sim_engine_listeners(e.get(), 1000 + 10000).empty()); // silent for 10 s
}

TEST_F(SimEngine, wrong_passwords_in_a_row_pause_password_commands) {
    for (int i = 0; i < 5; i++)
        receive(CMD_COMMAND, text_payload("CMD=CHGLOCK\nPWD=wrong\nLOCK=ON"), 2000);
    // Drops the answers to the five failures, so that the queue below holds just the answer to the
    // sixth command.
    take();
    // The command sent here and at 7100 is the same text. It fails 1 s after the failures and
    // works 5.1 s after them, so the pause decides and not the password.
    receive(CMD_COMMAND, text_payload("CMD=CHGLOCK\nPWD=\nLOCK=ON"), 3000);
    std::vector<sim_packet> out = take();
    ASSERT_EQ(out.size(), 1u);
    // The text lies between the three bytes that open a frame and the two that close it, hence the
    // offset of 3 and the length less 5.
    EXPECT_NE(std::string(reinterpret_cast<char *>(out[0].bytes + 3), out[0].len - 5).find("RESULT=FAIL"),
              std::string::npos);
    EXPECT_EQ(e->store.image[PARAM_PANEL_LOCK], 0);
    receive(CMD_COMMAND, text_payload("CMD=CHGLOCK\nPWD=\nLOCK=ON"), 7100);
    EXPECT_EQ(e->store.image[PARAM_PANEL_LOCK], 1);
}

TEST_F(SimEngine, meters_stay_quiet_on_a_strip_that_is_off) {
    e->store.image[INPUT_BASE + 6] = 0; // input strip 0 off
    // Word 2 carries the meter of strip 0 in its low byte as a signed number. It has to rest at
    // -60 in each of the 52 samples, not just on average.
    for (uint32_t t = 0; t < 5000; t += 97)
        EXPECT_EQ(int8_t(sim_engine_word(e.get(), 2, t) & 0xFF), -60);
    // The next meter serves as a counter-check: without it, an engine whose meters never move
    // would pass.
    bool moved = false;
    uint16_t first = sim_engine_word(e.get(), 3, 0);
    for (uint32_t t = 0; t < 5000; t += 97)
        moved |= sim_engine_word(e.get(), 3, t) != first;
    EXPECT_TRUE(moved);
}

TEST_F(SimEngine, a_restart_after_a_factory_reset_silences_the_mixer_then_reports_the_scene) {
    // The reset comes at 1000, so the mixer stays silent until 4000: the read at 2000 gets no
    // answer, and the tick at 4100 is the first one after the restart.
    e->cfg.restart_ms = 3000;
    receive(CMD_PARAM_READ, id_list({1}));
    receive(CMD_PARAM_WRITE, pair_list({{PARAM_FACTORY_RESET, FACTORY_RESET_CONFIRM_WORD}}));
    std::vector<sim_packet> out = take();
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.back().bytes[2], CMD_COMMAND); // the result leaves before the silence
    receive(CMD_PARAM_READ, id_list({1}), 2000);
    EXPECT_TRUE(take().empty());
    sim_engine_tick(e.get(), 4100);
    bool reported = false;
    for (const sim_packet &p : take())
        reported |= p.bytes[2] == CMD_PARAM_REPORT;
    EXPECT_TRUE(reported);
}

TEST_F(SimEngine, a_media_player_holder_that_falls_silent_loses_it) {
    // Writing 1 to 2278 claims the player, and the engine answers by setting the top bit of 2270.
    // Both words must go back to 0 together when the claim ends.
    receive(CMD_PARAM_WRITE, pair_list({{2278, 1}}), 1000);
    EXPECT_EQ(e->store.image[2270] & 0x8000, 0x8000);
    // After 4 s of silence the claim still stands; after 10 s it is gone. Ticks alone don't count
    // as a sign of life from the client.
    sim_engine_tick(e.get(), 5000);
    EXPECT_EQ(e->store.image[2278], 1);
    sim_engine_tick(e.get(), 1000 + 10000);
    EXPECT_EQ(e->store.image[2278], 0);
    EXPECT_EQ(e->store.image[2270], 0);
}

TEST_F(SimEngine, random_well_formed_frames_of_every_command_leave_it_answering) {
    receive(CMD_PARAM_READ, id_list({1}));
    uint32_t seed = 99;
    // A linear congruential generator that relies on unsigned wrap-around. Its low bits repeat
    // quickly, so they are shifted away; the fixed seed makes a failure repeatable.
    auto rnd = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    const uint8_t cmds[] = {0,  1,  3,  4,  6,  16, 17, 37,  46,  47,  56,  57, 58,
                            90, 91, 92, 93, 94, 96, 99, 106, 107, 113, 114, 255};
    for (int i = 0; i < 20000; i++) {
        uint8_t cmd = cmds[rnd() % sizeof cmds];
        std::vector<uint8_t> payload(rnd() % 252);
        for (auto &b : payload)
            b = uint8_t(rnd());
        // Purely random first bytes would mostly be out of range, so about half of the payloads
        // get one from 0 to 17 and reach deeper into the handlers.
        if (!payload.empty() && rnd() % 2) payload[0] = uint8_t(rnd() % 18); // often a valid slot or scene
        if (cmd == CMD_PARAM_WRITE) // no factory reset in the middle of this
            for (size_t k = 0; k + 4 <= payload.size(); k += 4)
                if (payload[k] == 0 && payload[k + 1] == PARAM_FACTORY_RESET) payload[k + 1] = 57;
        receive(cmd, payload, 1000 + uint32_t(i));
        // Time moves on by 1 ms per frame and the timers run at every 64th, so repeats and
        // timeouts mix with the incoming frames.
        if (i % 64 == 0) sim_engine_tick(e.get(), 1000 + uint32_t(i));
        // Clears the queue each round, so it doesn't grow over 20000 frames.
        take();
    }
    // The last random frame came at 20999. An identity request well after it must still be
    // answered, which is the real test here.
    receive(CMD_IDENTITY, {0}, 30000);
    std::vector<sim_packet> out = take();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().bytes[2], CMD_IDENTITY);
}

// Two separate functions compute this checksum, one for the mixer and one for scene files, and
// they must agree on every image. A change to one without the other would make exported scenes
// fail on import.
TEST(SimScene, the_mixer_checks_imported_scenes_with_the_checksum_the_interface_writes) {
    std::vector<uint16_t> words(PARAM_COUNT);
    uint32_t seed = 5;
    for (int round = 0; round < 20; round++) {
        // The seed runs on across the rounds, so each round compares a different image; the upper
        // 16 bits are used because they are the better mixed ones.
        for (auto &w : words)
            w = uint16_t((seed = seed * 1664525u + 1013904223u) >> 16);
        EXPECT_EQ(sim_scene_checksum(words.data()), scene_image_checksum(words.data()));
    }
}
