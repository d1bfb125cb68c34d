/*
 * Drives the text entry through its on-screen keyboard, from opening to delivery. A test opens an
 * entry for a target, taps keys and candidates with the osk_test helpers, then checks the text
 * area and what record wrote to got. Keys are looked up in the layout that is showing, so a layout
 * key must be tapped before a key of another layout. got is cleared before each test but not
 * between the entries of one test, so its call count adds up. The backend is global and has to be
 * put back afterwards.
 */
#include "entry_fixture.h"
#include "osk_keys.h"

#include "widgets/text_entry.h"

#include <string>
#include <vector>

using namespace lvq;
using entry_test::EntryTest;

namespace {

int g_tag; // any address, handed through as user data

// Ids up to 2606 get the number layout and higher ones the text layout, so these two constants
// choose the keyboard a test works with.
constexpr uint16_t FREE_TEXT = 3000;
constexpr uint16_t VALUE_ID = 321;

struct Osk : EntryTest {
    Obj *target = nullptr;

    void SetUp() override {
        EntryTest::SetUp();
        text_entry_set_backend(TEXT_ENTRY_OSK);
        target = plain(scr, 140, 300, 200, 48, 2);
        pass();
    }
    void TearDown() override {
        // Cancels the entry first, so the backend is changed back with nothing open.
        EntryTest::TearDown();
        text_entry_set_backend(TEXT_ENTRY_NATIVE);
    }
    // Opens without a rectangle of its own and with record as the callback. The pass comes before
    // the test reads any positions or taps keys.
    void open(uint16_t id, const char *text, int16_t flags = 0) {
        text_entry_open(record, nullptr, target, id, flags, &g_tag, text);
        pass();
    }
    static Obj *ta() { return text_entry_osk_textarea(); }
    static Obj *kb() { return text_entry_osk_keyboard(); }
    static Obj *panel() { return ime_pinyin_get_cand_panel(text_entry_osk_ime()); }
    static bool shown(const Obj *o) { return o && obj_is_visible(o); }
    // Being hidden is not enough. The text area must have lost its focus state, the keyboard must
    // have let go of it, and the backdrop must be transparent again, because the host box uses the
    // same backdrop without dimming the page.
    bool closed() const {
        return !text_entry_is_open() && obj_has_flag(text_entry_backdrop(), LV_OBJ_FLAG_HIDDEN) &&
               !shown(ta()) && !shown(kb()) && !shown(panel()) && !obj_has_state(ta(), LV_STATE_FOCUSED) &&
               keyboard_get_textarea(kb()) == nullptr &&
               obj_get_style_bg_opa(text_entry_backdrop(), LV_PART_MAIN) == LV_OPA_TRANSP;
    }
};

// An id and the editor it should bring up: the keyboard layout, one line or several, and the
// height of the text area.
struct layout_case {
    uint16_t id;
    keyboard_mode_t mode;
    bool one_line;
    coord_t height;
};

TEST_F(Osk, opens_the_number_layout_for_value_ids_and_the_text_layout_for_free_text) {
    const coord_t screen_w = obj_get_width(scr);
    // 2606 and 2607 are the two sides of the border between values and free text; 1 and 0xFFFF lie
    // far out on either side.
    for (const layout_case c : {layout_case{1, LV_KEYBOARD_MODE_NUMBER, true, 72},
                                layout_case{2606, LV_KEYBOARD_MODE_NUMBER, true, 72},
                                layout_case{2607, LV_KEYBOARD_MODE_TEXT_LOWER, false, 140},
                                layout_case{0xFFFF, LV_KEYBOARD_MODE_TEXT_LOWER, false, 140}}) {
        SCOPED_TRACE(c.id);
        open(c.id, "12");
        ASSERT_TRUE(text_entry_is_open());
        EXPECT_FALSE(box()->isVisible()) << "no host box with the on-screen keyboard";
        EXPECT_TRUE(shown(ta()));
        EXPECT_TRUE(shown(kb()));
        EXPECT_TRUE(shown(panel()));
        EXPECT_EQ(keyboard_get_mode(kb()), c.mode);
        EXPECT_EQ(textarea_get_one_line(ta()), c.one_line);
        EXPECT_EQ(obj_get_height(ta()), c.height);
        // 30 % of the width, which is 384 on a screen 1280 wide.
        EXPECT_EQ(obj_get_width(ta()), screen_w * 30 / 100);
        EXPECT_EQ(ta()->coords().y1, 64);
        // Coordinates include both end pixels, so the middle of a screen 1280 wide is 1279 / 2 =
        // 639.5. A text area from 448 to 831 has the same middle; the tolerance allows for
        // rounding.
        EXPECT_NEAR((ta()->coords().x1 + ta()->coords().x2) / 2.0, (screen_w - 1) / 2.0, 1.0);
        EXPECT_TRUE(obj_has_state(ta(), LV_STATE_FOCUSED));
        EXPECT_EQ(keyboard_get_textarea(kb()), ta());
        EXPECT_EQ(osk_test::text(), "12");
        // The cursor stands behind the starting text, so keys add to it. The host box selects that
        // text instead, and typing there replaces it.
        EXPECT_EQ(textarea_get_cursor_pos(ta()), 2u);
        EXPECT_EQ(textarea_get_max_length(ta()), 32u);
        // About 70 % of the full 255.
        EXPECT_EQ(obj_get_style_bg_opa(text_entry_backdrop(), LV_PART_MAIN), 178);
        // Above the dimmed page: backdrop first, then the editor's objects.
        const int32_t back = obj_get_index(text_entry_backdrop());
        // A higher index is drawn later and gets taps first, so the keyboard stays usable over the
        // backdrop.
        for (Obj *o : {ta(), panel(), kb()})
            EXPECT_GT(obj_get_index(o), back);
        text_entry_cancel();
        pass();
        EXPECT_TRUE(closed());
    }
}

TEST_F(Osk, the_text_area_and_keyboard_look_as_designed) {
    open(FREE_TEXT, "");
    // The minimum sizes keep the text area usable where 30 % of the screen's width would be too
    // narrow: below about 853 pixels that share is less than 256.
    EXPECT_GE(obj_get_style_min_width(ta(), LV_PART_MAIN), 256);
    EXPECT_GE(obj_get_style_min_height(ta(), LV_PART_MAIN), 64);
    EXPECT_EQ(obj_get_style_shadow_color(ta(), LV_PART_MAIN), 0x07E0);
    EXPECT_EQ(obj_get_style_shadow_width(ta(), LV_PART_MAIN), 20);
    EXPECT_EQ(obj_get_style_shadow_opa(ta(), LV_PART_MAIN), 255);
    EXPECT_EQ(obj_get_style_text_align(ta(), LV_PART_MAIN), LV_TEXT_ALIGN_CENTER);
    EXPECT_EQ(obj_get_height(panel()), 56);
    EXPECT_EQ(obj_get_style_bg_opa(panel(), LV_PART_MAIN), 255);
    // The panel sits right on top of the keyboard.
    EXPECT_EQ(panel()->coords().y2 + 1, kb()->coords().y1);
}

TEST_F(Osk, latin_keys_type_at_the_cursor_and_ok_delivers) {
    open(FREE_TEXT, "");
    // Letters typed with pinyin on are pending at first. No candidate is picked here, and they
    // have to stay in the text as Latin letters when the space follows.
    osk_test::press_each("kick");
    osk_test::press(" ");
    // The digits are on another layout, so the switch comes before the "2".
    osk_test::press("1#");
    osk_test::press_each("2");
    EXPECT_EQ(osk_test::text(), "kick 2");
    osk_test::press(LV_SYMBOL_OK);
    EXPECT_TRUE(closed());
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "kick 2");
    EXPECT_EQ(got.id, FREE_TEXT);
    EXPECT_EQ(got.target, target);
    EXPECT_EQ(got.user_data, &g_tag);
}

TEST_F(Osk, upper_case_and_cursor_keys_edit_in_the_middle) {
    open(FREE_TEXT, "ac");
    // The cursor goes between "a" and "c", and "B" makes "aBc". One step right and "d" give
    // "aBcd"; one step left puts the cursor behind "c", which the backspace removes, leaving
    // "aBd".
    osk_test::press(LV_SYMBOL_LEFT);
    osk_test::press("ABC");
    osk_test::press("B");
    osk_test::press("abc");
    osk_test::press(LV_SYMBOL_RIGHT);
    osk_test::press("d");
    osk_test::press(LV_SYMBOL_LEFT);
    osk_test::press(LV_SYMBOL_BACKSPACE);
    EXPECT_EQ(osk_test::text(), "aBd");
    osk_test::press(LV_SYMBOL_OK);
    EXPECT_EQ(got.text, "aBd");
}

TEST_F(Osk, a_syllable_offers_its_characters_and_a_tap_replaces_the_letters) {
    open(FREE_TEXT, "");
    osk_test::press_each("gu");
    EXPECT_EQ(osk_test::text(), "gu") << "the letters show while the syllable is pending";
    ASSERT_TRUE(osk_test::panel_shown());
    EXPECT_NE(osk_test::candidate("鼓"), nullptr) << osk_test::candidates_shown();
    // Both pending letters go and one character takes their place.
    osk_test::pick("鼓");
    EXPECT_EQ(osk_test::text(), "鼓");
    EXPECT_FALSE(osk_test::panel_shown()) << "nothing is pending any more";
    osk_test::press(LV_SYMBOL_OK);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "鼓");
}

// Letters typed in one go, the candidates to tap in turn, and the text that should result.
struct word_case {
    const char *letters;
    std::vector<const char *> picks;
    const char *result;
};

TEST_F(Osk, words_are_typed_syllable_by_syllable) {
    for (const word_case &c :
         {word_case{"beisi", {"贝", "斯"}, "贝斯"}, word_case{"zhuchang", {"主", "唱"}, "主唱"},
          word_case{"hesheng", {"和", "声"}, "和声"}, word_case{"wutai", {"舞", "台"}, "舞台"},
          word_case{"huatong", {"话", "筒"}, "话筒"}}) {
        SCOPED_TRACE(c.letters);
        open(FREE_TEXT, "");
        osk_test::press_each(c.letters);
        // Each pick uses up one syllable from the front. After "beisi", picking 贝 takes "bei" and
        // leaves "si" pending, so the panel must offer 斯 without another key press.
        for (const char *p : c.picks)
            osk_test::pick(p);
        EXPECT_EQ(osk_test::text(), c.result);
        osk_test::press(LV_SYMBOL_OK);
        EXPECT_EQ(got.text, c.result);
    }
}

TEST_F(Osk, candidates_come_a_page_at_a_time_most_frequent_first) {
    open(FREE_TEXT, "");
    osk_test::press_each("jian");
    const std::string first = osk_test::candidates_shown();
    // rfind from position 0 succeeds at the very start or not at all, so this checks the first
    // candidate.
    EXPECT_EQ(first.rfind("见", 0), 0u) << first;
    EXPECT_EQ(osk_test::candidate("监"), nullptr) << "a rarer character is further back";
    Obj *next = nullptr;
    for (Obj *c : ime_pinyin_get_cand_panel(text_entry_osk_ime())->obj_children())
        if (c->objectName() == QLatin1String("ime_page") && obj_is_visible(c)) next = c;
    ASSERT_NE(next, nullptr);
    // Stops after five pages at most, so a character that is not offered fails in pick below
    // instead of looping forever.
    for (int page = 0; page < 5 && !osk_test::candidate("监"); ++page) {
        // Searched again for each page, since the visible page buttons can differ from one page to
        // the next. The last visible one wins, which is the forward button when a back button
        // stands before it.
        for (Obj *c : ime_pinyin_get_cand_panel(text_entry_osk_ime())->obj_children())
            if (c->objectName() == QLatin1String("ime_page") && obj_is_visible(c)) next = c;
        ui_test_click(center(next));
    }
    osk_test::pick("监");
    EXPECT_EQ(osk_test::text(), "监");
}

TEST_F(Osk, letters_without_a_syllable_stay_latin_and_backspace_follows_the_pending_letters) {
    open(FREE_TEXT, "");
    // No syllable begins with these letters, so there is nothing to offer and they are plain text.
    osk_test::press_each("vk");
    EXPECT_FALSE(osk_test::panel_shown());
    EXPECT_EQ(osk_test::text(), "vk");
    // Clears "v" and "k" so that "gua" starts from an empty text.
    osk_test::press(LV_SYMBOL_BACKSPACE);
    osk_test::press(LV_SYMBOL_BACKSPACE);
    osk_test::press_each("gua");
    ASSERT_NE(osk_test::candidate("挂"), nullptr) << osk_test::candidates_shown();
    // The shorter "gu" is still a syllable, so the candidates have to change from those of "gua"
    // to those of "gu".
    osk_test::press(LV_SYMBOL_BACKSPACE);
    EXPECT_EQ(osk_test::text(), "gu");
    EXPECT_NE(osk_test::candidate("鼓"), nullptr) << osk_test::candidates_shown();
    osk_test::pick("鼓");
    EXPECT_EQ(osk_test::text(), "鼓");
}

TEST_F(Osk, the_mode_key_switches_pinyin_off_for_plain_latin) {
    open(FREE_TEXT, "");
    // The mode key shows the mode that is on, not the one a tap leads to: "中" while pinyin is on,
    // "En" once it is off.
    ASSERT_NE(osk_test::key("中"), nullptr);
    osk_test::press("中");
    ASSERT_NE(osk_test::key("En"), nullptr);
    // These letters are final. After pinyin is back on, the second "gu" alone is pending, so the
    // pick replaces two letters and gives "gu鼓".
    osk_test::press_each("gu");
    EXPECT_FALSE(osk_test::panel_shown());
    EXPECT_EQ(osk_test::text(), "gu");
    osk_test::press("En");
    osk_test::press_each("gu");
    EXPECT_TRUE(osk_test::panel_shown());
    osk_test::pick("鼓");
    EXPECT_EQ(osk_test::text(), "gu鼓");
}

TEST_F(Osk, the_number_pad_edits_a_value) {
    open(VALUE_ID, "-12.5");
    // "-12.5" becomes "-12.", and the sign key makes it "12.". The cursor has to stay at the end
    // while the sign in front comes and goes, or "75" would land in the wrong place. The second
    // tap on the sign key gives "-12.75".
    osk_test::press(LV_SYMBOL_BACKSPACE);
    osk_test::press("+/-");
    EXPECT_EQ(osk_test::text(), "12.");
    osk_test::press_each("75");
    osk_test::press("+/-");
    EXPECT_EQ(osk_test::text(), "-12.75");
    osk_test::press(LV_SYMBOL_OK);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "-12.75");
    EXPECT_EQ(got.id, VALUE_ID);
}

TEST_F(Osk, the_keyboard_key_cancels_without_a_result) {
    // The number and the text layout each have this key, and it must cancel from both.
    for (uint16_t id : {VALUE_ID, FREE_TEXT}) {
        open(id, "56");
        osk_test::press(LV_SYMBOL_BACKSPACE);
        osk_test::press(LV_SYMBOL_KEYBOARD);
        EXPECT_TRUE(closed()) << id;
        EXPECT_EQ(got.calls, 0) << id;
        EXPECT_EQ(osk_test::text(), "") << "nothing typed is left behind";
    }
}

TEST_F(Osk, a_tap_on_the_backdrop_cancels_or_with_its_flag_delivers) {
    const QPoint outside{20, 20}; // above the text area, on the dimmed page
    open(FREE_TEXT, "abc");
    osk_test::press("d");
    ui_test_click(outside);
    EXPECT_TRUE(closed());
    EXPECT_EQ(got.calls, 0);

    // The same steps with the flag set. The count was 0 after the first entry, so the 1 below
    // belongs to this one.
    open(FREE_TEXT, "abc", TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS);
    osk_test::press("d");
    ui_test_click(outside);
    EXPECT_TRUE(closed());
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "abcd");
}

TEST_F(Osk, taps_on_the_keyboard_do_not_reach_the_backdrop) {
    open(FREE_TEXT, "");
    Area a = kb()->coords();
    // A tap that the keyboard or the panel did not take for itself would fall through to the
    // backdrop and cancel the entry. Nothing is pending, so the second tap meets the empty panel
    // rather than a candidate.
    ui_test_click({(a.x1 + a.x2) / 2, a.y1 + 2}); // between keys, on the keyboard's own padding
    ui_test_click({(panel()->coords().x1 + panel()->coords().x2) / 2,
                   (panel()->coords().y1 + panel()->coords().y2) / 2});
    EXPECT_TRUE(text_entry_is_open());
}

TEST_F(Osk, the_text_holds_at_most_32_characters) {
    open(FREE_TEXT, "");
    // The last 8 of the 40 presses must have no effect.
    for (int i = 0; i < 40; ++i)
        osk_test::press("a");
    EXPECT_EQ(osk_test::text(), std::string(32, 'a'));
    osk_test::press(LV_SYMBOL_OK);
    EXPECT_EQ(got.text, std::string(32, 'a'));

    // A longer starting text is cut too, and counted in characters, not bytes.
    std::string long_cn;
    for (int i = 0; i < 40; ++i)
        long_cn += "鼓";
    open(FREE_TEXT, long_cn.c_str());
    // QString counts "鼓" as one, so 32 characters remain of 40. In UTF-8 that is 32 x 3 = 96
    // bytes.
    EXPECT_EQ(QString::fromStdString(osk_test::text()).size(), 32);
    osk_test::press(LV_SYMBOL_OK);
    EXPECT_EQ(got.text.size(), 32u * 3);
}

TEST_F(Osk, a_pick_at_the_limit_still_fits) {
    // 30 characters and the two letters fill the limit of 32. The letters must go before the
    // character comes in, or there would be no room for it; the result has 31.
    open(FREE_TEXT, std::string(30, 'x').c_str());
    osk_test::press_each("gu");
    osk_test::pick("鼓");
    EXPECT_EQ(osk_test::text(), std::string(30, 'x') + "鼓");
}

TEST_F(Osk, the_new_line_key_breaks_free_text_and_delivers_a_line_feed) {
    open(FREE_TEXT, "a");
    // Breaks the line in the text layout, where OK is the key that delivers.
    osk_test::press(LV_SYMBOL_NEW_LINE);
    osk_test::press("b");
    osk_test::press(LV_SYMBOL_OK);
    EXPECT_EQ(got.text, "a\nb");
}

TEST_F(Osk, an_empty_text_is_delivered_only_when_allowed) {
    open(FREE_TEXT, "x");
    osk_test::press(LV_SYMBOL_BACKSPACE);
    // OK closes the entry either way. Without the flag the callback is left out, so the count is
    // still 0 when the second entry opens.
    osk_test::press(LV_SYMBOL_OK);
    EXPECT_TRUE(closed());
    EXPECT_EQ(got.calls, 0);
    open(FREE_TEXT, "x", TEXT_ENTRY_ALLOW_EMPTY);
    osk_test::press(LV_SYMBOL_BACKSPACE);
    osk_test::press(LV_SYMBOL_OK);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "");
}

TEST_F(Osk, a_secret_shows_dots_and_is_wiped_after_delivery) {
    open(FREE_TEXT, "pw", TEXT_ENTRY_SECRET);
    osk_test::press("1#");
    osk_test::press("9");
    // The label holds what is drawn, while osk_test::text reads the real text behind it. Inside
    // this test the variable hides the fixture's shown helper.
    const std::string shown = label_get_text(textarea_get_label(ta()));
    EXPECT_EQ(shown.find("pw"), std::string::npos) << shown;
    EXPECT_NE(shown.find("•"), std::string::npos) << shown;
    osk_test::press(LV_SYMBOL_OK);
    EXPECT_EQ(got.text, "pw9");
    EXPECT_EQ(osk_test::text(), "");
}

TEST_F(Osk, the_edit_icon_is_offered_with_the_keyboard) {
    // The callback does nothing, because the test looks at the icon alone and never taps it.
    edit_icon_show([](Obj *, uint16_t, int16_t, void *) {}, nullptr, false, target, VALUE_ID, 0, nullptr);
    pass();
    ASSERT_NE(edit_icon_obj(), nullptr);
    EXPECT_TRUE(obj_is_visible(edit_icon_obj()));
}

TEST_F(Osk, switching_back_to_the_host_box_closes_the_keyboard) {
    open(FREE_TEXT, "abc");
    // The change of backend acts as a cancel: "abc" is not delivered. The next entry for the same
    // target then opens in the host box.
    text_entry_set_backend(TEXT_ENTRY_NATIVE);
    pass();
    EXPECT_TRUE(closed());
    EXPECT_EQ(got.calls, 0);
    text_entry_open(record, nullptr, target, FREE_TEXT, 0, &g_tag, "host");
    pass();
    EXPECT_TRUE(box()->isVisible());
    EXPECT_FALSE(shown(kb()));
}

} // namespace
