/*
 * Checks the translation between textual addresses and mixer words in both directions: parsing an
 * address into a kind and a word, and listing or matching the addresses that exist. The parser is
 * the reference for the rest, since every listed address must parse and must lead to a permitted
 * word. Prefix matching is then checked against the list. The tests share no state and need no
 * mixer model, so they can run in any order.
 */
#include "remote/osc_address.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Words pinned to the mixer's layout: input strip k (0-based) slot s is 64 + 58k + s, output bus
// 1572 + 48k, effect unit 2088 + 45k, DCA 2247 + 5k; the effect programs 2257/2258, the current
// scene 2196 and the panel lock 2279.

namespace {

TEST(OscAddress, addresses_name_the_words_of_the_mixer) {
    // The kind tells how a value is to be read, the word where it is stored, so a level and its
    // "/db" form share a word and differ only in kind. Actions such as a scene call have no word
    // and carry PARAM_INVALID. Equaliser bands take four words each: band 4 of input 26 starts 12
    // past the first band, and its "q" is 3 further, at 64 + 1450 + 38 + 12 + 3 = 1567.
    const struct {
        const char *address;
        remote_kind kind;
        ParamId word;
    } cases[] = {
        {"/in/1/level", REMOTE_LEVEL, 72},
        {"/in/1/level/db", REMOTE_LEVEL_DB, 72},
        {"/in/3/level", REMOTE_LEVEL, 64 + 58 * 2 + 8},
        {"/in/26/level", REMOTE_LEVEL, 64 + 58 * 25 + 8},
        {"/in/1/mute", REMOTE_MUTE, 70},
        {"/in/1/solo", REMOTE_SOLO, 83},
        {"/in/1/pan", REMOTE_WORD, 71},
        {"/in/1/gain", REMOTE_WORD, 68},
        {"/in/1/phantom", REMOTE_SWITCH, 65},
        {"/in/1/send/aux/1", REMOTE_LEVEL, 73},
        {"/in/1/send/aux/8/db", REMOTE_LEVEL_DB, 80},
        {"/in/1/send/fx/2", REMOTE_LEVEL, 86},
        {"/in/1/send/main/r", REMOTE_LEVEL, 82},
        {"/in/2/gate/on", REMOTE_WORD, 122 + 2},
        {"/in/2/gate/threshold", REMOTE_WORD, 122 + 3},
        {"/in/1/comp/ratio", REMOTE_WORD, 90},
        {"/in/1/comp/gain", REMOTE_WORD, 95},
        {"/in/1/eq/on", REMOTE_WORD, 96},
        {"/in/1/eq/hpf/freq", REMOTE_WORD, 99},
        {"/in/1/eq/lpf/shape", REMOTE_WORD, 100},
        {"/in/1/eq/1/freq", REMOTE_WORD, 64 + 38 + 1},
        {"/in/26/eq/4/q", REMOTE_WORD, 64 + 58 * 25 + 38 + 12 + 3},
        {"/aux/1/level", REMOTE_LEVEL, 1572},
        {"/aux/8/mute", REMOTE_MUTE, 1572 + 7 * 48 + 2},
        {"/aux/2/comp/threshold", REMOTE_WORD, 1620 + 10},
        {"/aux/1/delay", REMOTE_WORD, 1577},
        {"/main/level", REMOTE_LEVEL, 1956},
        {"/main/solo", REMOTE_SOLO, 1956 + 12},
        {"/main/eq/7/gain", REMOTE_WORD, 1956 + 20 + 24 + 2},
        {"/fx/1/level", REMOTE_LEVEL, 2088},
        {"/fx/2/level/db", REMOTE_LEVEL_DB, 2133},
        {"/fx/1/send/aux/8", REMOTE_LEVEL, 2097},
        {"/fx/1/program", REMOTE_WORD, 2257},
        {"/fx/2/program", REMOTE_WORD, 2258},
        {"/fx/1/type", REMOTE_WORD, 2128},
        {"/fx/2/param/1", REMOTE_FX_PARAM, 2133 + 41},
        {"/fx/1/eq/4/q", REMOTE_WORD, 2088 + 20 + 12 + 3},
        {"/dca/1/level", REMOTE_LEVEL, 2247},
        {"/dca/2/mute", REMOTE_MUTE, 2253},
        {"/dca/2/solo", REMOTE_WORD, 2254},
        {"/scene", REMOTE_SCENE, 2196},
        {"/lock", REMOTE_LOCK, 2279},
        {"/scene/call", REMOTE_SCENE_CALL, PARAM_INVALID},
        {"/scene/save", REMOTE_SCENE_SAVE, PARAM_INVALID},
        {"/page", REMOTE_PAGE, PARAM_INVALID},
        {"/raw/0", REMOTE_RAW, 0},
        {"/raw/2606", REMOTE_RAW, 2606},
    };
    for (const auto &c : cases) {
        remote_target t;
        // The ASSERT ends the test at the first address that does not parse, because the target
        // would then hold nothing worth comparing.
        ASSERT_TRUE(remote_address_parse(c.address, &t)) << c.address;
        EXPECT_EQ(t.kind, c.kind) << c.address;
        EXPECT_EQ(t.word, c.word) << c.address;
    }
}

TEST(OscAddress, anything_else_is_refused) {
    // Kept in a named string because the table below stores only its pointer; a temporary would be
    // gone before the loop reads it.
    const std::string long_address = "/in/1/level" + std::string(200, 'x');
    const char *cases[] = {
        "",
        "/",
        "in/1/level",
        "/in/1/level/",
        "//in/1/level",
        "/in/1",
        "/in/0/level",
        "/in/27/level",
        "/in/01/level",
        "/in/-1/level",
        "/in/1/Level",
        "/in/1/eq/5/freq",  // inputs have four bands
        "/aux/1/eq/8/freq", // outputs seven
        "/aux/0/level",
        "/aux/9/level",
        "/main/pan",
        "/dca/3/level",
        "/dca/1/pan",
        "/fx/3/level",
        "/fx/1/gate/on",
        "/in/1/program",
        "/raw/2607",
        "/raw/-1",
        "/raw/007",
        "/raw/",
        "/raw/1x",
        "/raw/99999999999999999999",
        "/scene/3",
        "/lock/set",
        long_address.c_str(),
    };
    // Matching is exact: case counts, a trailing slash is refused, and a number may have no
    // leading zero, so "/in/01/level" is no second spelling of "/in/1/level". Numbers are bounded
    // on both sides, and the twenty-digit one, too large for 64 bits, must not wrap round into a
    // valid word.
    for (const char *a : cases) {
        remote_target t;
        EXPECT_FALSE(remote_address_parse(a, &t)) << a;
    }
    // A null address has to be refused before the target is touched, since that is null too.
    EXPECT_FALSE(remote_address_parse(nullptr, nullptr));
}

TEST(OscAddress, get_suffix_names_the_address_read) {
    std::string base;
    EXPECT_TRUE(remote_address_is_get("/in/1/level/get", &base));
    EXPECT_EQ(base, "/in/1/level");
    EXPECT_FALSE(remote_address_is_get("/in/1/level", &base));
    // With the suffix taken off nothing would be left to read, so "/get" alone is no read request.
    // The suffix must also be a segment of its own, which rules out "levelget".
    EXPECT_FALSE(remote_address_is_get("/get", &base));
    EXPECT_FALSE(remote_address_is_get("/in/1/levelget", &base));
    EXPECT_FALSE(remote_address_is_get(nullptr, &base));
}

TEST(OscAddress, the_list_holds_every_address_once_and_each_parses) {
    const auto &list = remote_address_list();
    std::set<std::string> seen;
    for (const std::string &a : list) {
        // insert() reports false for an address already in the set, so a duplicate fails here
        // under its own name.
        EXPECT_TRUE(seen.insert(a).second) << a;
        remote_target t;
        EXPECT_TRUE(remote_address_parse(a.c_str(), &t)) << a;
    }
    // 26 inputs, 8 auxes and the main, 2 effect returns, 2 DCAs, and the five of the whole desk.
    for (const char *a : {"/in/26/eq/4/q", "/aux/8/eq/7/freq", "/main/level/db", "/fx/2/param/2",
                          "/dca/2/solo", "/scene", "/scene/call", "/scene/save", "/lock", "/page"})
        EXPECT_EQ(seen.count(a), 1u) << a;
    // No word is reachable through the list without being a strip, effect, scene, lock or page target.
    for (const std::string &a : list) {
        remote_target t;
        remote_address_parse(a.c_str(), &t);
        // Page and scene actions have no word to check. The result of the parse can be ignored
        // here because the loop above has already tested it for each address.
        if (t.word == PARAM_INVALID) continue;
        // The strip range ends before 2257: DCA 2 starts at 2247 + 5 = 2252 and takes five words,
        // up to 2256.
        const bool strip_word = (t.word >= 64 && t.word < 2257);
        EXPECT_TRUE(strip_word || t.word == 2257 || t.word == 2258 || t.word == 2196 || t.word == 2279) << a;
    }
}

TEST(OscAddress, a_prefix_covers_what_lies_below_it) {
    const auto in3 = remote_address_matching("/in/3");
    ASSERT_FALSE(in3.empty());
    for (const std::string &a : in3)
        EXPECT_EQ(a.rfind("/in/3/", 0), 0u) << a; // never /in/30.. nor /in/3x
    // A trailing slash changes nothing, though the parser refuses one in a full address.
    EXPECT_EQ(remote_address_matching("/in/3/").size(), in3.size());
    // A prefix that is itself an address is part of its own result, followed by what lies below
    // it.
    EXPECT_EQ(remote_address_matching("/in/1/level"),
              (std::vector<std::string>{"/in/1/level", "/in/1/level/db"}));
    // Prefixes match whole segments only, so a cut-off name finds nothing. An empty prefix or a
    // lone slash stands for the entire list.
    EXPECT_EQ(remote_address_matching("/in/1/lev").size(), 0u);
    EXPECT_EQ(remote_address_matching("").size(), remote_address_list().size());
    EXPECT_EQ(remote_address_matching("/").size(), remote_address_list().size());
}

TEST(OscAddress, page_names_round_trip) {
    const struct {
        int id;
        const char *name;
    } pages[] = {{0, "home"}, {1, "layer"},  {2, "input"},  {3, "output"},
                 {4, "fx"},   {6, "player"}, {7, "setting"}};
    for (const auto &p : pages) {
        EXPECT_STREQ(remote_page_name(p.id), p.name);
        EXPECT_EQ(remote_page_id(p.name), p.id);
    }
    // Id 5 has no name, so the ids are not contiguous and a loop over them must expect null. In
    // the other direction an unknown name, a different case or a null pointer gives -1.
    EXPECT_EQ(remote_page_name(5), nullptr);
    EXPECT_EQ(remote_page_id("Home"), -1);
    EXPECT_EQ(remote_page_id(nullptr), -1);
}

} // namespace
