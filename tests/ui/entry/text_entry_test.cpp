/*
 * Checks the text entry that edits in a Qt box laid over its target, and the masked box it uses
 * for secrets. A test opens an entry, types, and ends it with a key, a tap on the backdrop, or a
 * call to accept or cancel; got shows whether and what the callback received. The backdrop lies
 * over the whole page while an entry is open, so taps outside the box reach it and not the page.
 * type and key address the ordinary box, so the secret tests send their keys to the line edit from
 * secret_box.
 */
#include "entry_fixture.h"

#include "widgets/native_secret_edit.h"
#include "widgets/text_entry.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <string>

using namespace lvq;
using entry_test::EntryTest;

namespace {

int g_tag; // any address, handed through as user data

struct TextEntry : EntryTest {
    Obj *page = nullptr;
    Obj *target = nullptr;

    void SetUp() override {
        EntryTest::SetUp();
        // The target sits inside an offset container, so its area differs from its own position.
        page = plain(scr, 100, 50, 600, 400);
        target = plain(page, 40, 30, 200, 48, 2);
        pass();
    }
    // Flags are wider here than in the callback: the entry's own options sit above the low byte,
    // and the low byte is handed back to the caller. Without a rectangle the target's area is
    // used.
    void open(int16_t flags = 0, const char *text = "-12.5", const Area *rect = nullptr) {
        text_entry_open(record, rect, target, 321, flags, &g_tag, text);
        pass();
    }
    // Both boxes must be hidden, since either could be the one that was open.
    bool closed() const {
        return !text_entry_is_open() && !box()->isVisible() && !native_secret_edit_visible() &&
               obj_has_flag(text_entry_backdrop(), LV_OBJ_FLAG_HIDDEN);
    }
    // A point on the backdrop well away from the box.
    static QPoint outside() { return {1200, 760}; }
};

TEST_F(TextEntry, opens_over_the_targets_area_in_display_coordinates_with_the_text_selected) {
    open();
    ASSERT_TRUE(text_entry_is_open());
    ASSERT_TRUE(box()->isVisible());
    // The page's offset and the target's add up: 100 + 40 = 140 and 50 + 30 = 80. Area includes
    // its last pixel, so a width of 200 ends at 339 and a height of 48 at 127, while QRect takes
    // width and height themselves.
    EXPECT_EQ(target->coords(), (Area{140, 80, 339, 127}));
    EXPECT_EQ(box()->geometry(), QRect(140, 80, 200, 48));
    EXPECT_EQ(box()->toPlainText(), "-12.5");
    EXPECT_EQ(box()->textCursor().selectedText(), "-12.5");
    EXPECT_TRUE(box()->hasFocus());
}

TEST_F(TextEntry, opens_over_a_given_rectangle_instead_of_the_target) {
    // The last pixels count: 739 - 500 + 1 = 240 wide and 639 - 600 + 1 = 40 high.
    const Area r{500, 600, 739, 639};
    open(0, "x", &r);
    EXPECT_EQ(box()->geometry(), QRect(500, 600, 240, 40));
}

TEST_F(TextEntry, the_backdrop_covers_the_screen_transparently_on_top_of_the_screens_children) {
    Obj *later = plain(scr, 0, 0, 10, 10); // made after the target: still under the backdrop
    open();
    Obj *b = text_entry_backdrop();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(obj_get_parent(b), scr);
    // The last child is drawn on top, and its index is the count less one.
    EXPECT_EQ(obj_get_index(b), static_cast<int32_t>(obj_get_child_cnt(scr)) - 1);
    EXPECT_GT(obj_get_index(b), obj_get_index(later));
    EXPECT_FALSE(obj_has_flag(b, LV_OBJ_FLAG_HIDDEN));
    EXPECT_TRUE(obj_has_flag(b, LV_OBJ_FLAG_CLICKABLE));
    // Keeps a layout on the screen from moving or sizing the backdrop.
    EXPECT_TRUE(obj_has_flag(b, LV_OBJ_FLAG_IGNORE_LAYOUT));
    EXPECT_EQ(b->coords(), (Area{0, 0, 1279, 799}));
    EXPECT_EQ(b->get_style_bg_opa(), LV_OPA_TRANSP);
    EXPECT_EQ(b->get_style_border_width(), 0);
    // The host box is a Qt child above every layer, so it stays over the backdrop.
    const QObjectList &kids = display->children();
    EXPECT_GT(kids.indexOf(box()), kids.indexOf(scr));
}

TEST_F(TextEntry, typing_and_enter_deliver_the_text_with_the_callers_target_id_flags_and_data) {
    // 0x42 fits into the low byte, so it has to come back unchanged.
    open(static_cast<int16_t>(0x0042));
    type("-3.5");
    key(Qt::Key_Return);
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.target, target);
    EXPECT_EQ(got.id, 321);
    EXPECT_EQ(got.flags, 0x42);
    EXPECT_EQ(got.user_data, &g_tag);
    EXPECT_EQ(got.text, "-3.5"); // the selected start text was replaced, Enter inserted nothing
    EXPECT_TRUE(closed());
}

TEST_F(TextEntry, the_keypad_enter_key_accepts_too) {
    open();
    type("7");
    key(Qt::Key_Enter);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "7");
}

TEST_F(TextEntry, only_the_low_byte_of_the_flags_comes_back) {
    // Both options lie above the low byte and are cut off, which leaves 0x07. The starting text is
    // accepted as it is.
    open(static_cast<int16_t>(TEXT_ENTRY_ALLOW_EMPTY | TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS | 0x07));
    key(Qt::Key_Return);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.flags, 0x07);
}

TEST_F(TextEntry, escape_cancels_without_a_result) {
    open();
    type("99");
    key(Qt::Key_Escape);
    EXPECT_EQ(got.calls, 0);
    EXPECT_TRUE(closed());
    // The closed box keeps nothing of what was typed.
    EXPECT_TRUE(box()->toPlainText().isEmpty());
}

TEST_F(TextEntry, a_tap_on_the_backdrop_cancels) {
    open();
    type("99");
    ui_test_click(outside());
    EXPECT_EQ(got.calls, 0);
    EXPECT_TRUE(closed());
}

TEST_F(TextEntry, a_tap_on_the_backdrop_delivers_when_tap_outside_accepts) {
    open(TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS);
    type("99");
    ui_test_click(outside());
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "99");
    EXPECT_TRUE(closed());
}

TEST_F(TextEntry, the_backdrop_keeps_taps_away_from_the_page_below) {
    // A callback without captures cannot reach a local variable, so the counter is static, and it
    // is reset because it would keep its value if the test ran again.
    static int page_clicks;
    page_clicks = 0;
    Obj *btn = plain(scr, 900, 600, 200, 100);
    obj_add_flag(btn, LV_OBJ_FLAG_CLICKABLE);
    obj_add_event_cb(
        btn, [](Event *) { ++page_clicks; }, LV_EVENT_CLICKED, nullptr);
    pass();
    open();
    // The tap is aimed at the button but meets the backdrop, which cancels the entry.
    ui_test_click(center(btn));
    EXPECT_EQ(page_clicks, 0);
    EXPECT_TRUE(closed());
    ui_test_click(center(btn)); // closed: the page gets its taps again
    EXPECT_EQ(page_clicks, 1);
}

TEST_F(TextEntry, an_empty_text_closes_without_a_call_unless_empty_is_allowed) {
    // The flag is missing, so Enter closes the box and the callback is not called.
    open(0, "");
    key(Qt::Key_Return);
    EXPECT_EQ(got.calls, 0);
    EXPECT_TRUE(closed());

    open(TEXT_ENTRY_ALLOW_EMPTY, "old");
    key(Qt::Key_Backspace); // the whole selection goes
    key(Qt::Key_Return);
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "");
}

TEST_F(TextEntry, line_breaks_arrive_as_line_feeds_only) {
    open(0, "");
    // Put in as if pasted, because a typed Return would accept the entry.
    box()->insertPlainText(QStringLiteral("one\r\ntwo\rthree"));
    key(Qt::Key_Return);
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.text.find('\r'), std::string::npos);
    // The first 8 bytes are two words of three letters, each with one line feed. The pair of
    // carriage return and line feed must therefore count as a single break.
    EXPECT_EQ(got.text.substr(0, 8), "one\ntwo\n");
}

TEST_F(TextEntry, control_characters_pasted_into_the_box_are_dropped) {
    open(0, "");
    // The literal is split because "c", "d" and "e" are hexadecimal digits and would otherwise be
    // read as part of the escape before them. Besides tab, 0x01 and delete it holds 0xC2 0x85, the
    // UTF-8 form of the control character U+0085.
    box()->insertPlainText(QString::fromUtf8("a\tb\x01"
                                             "c\x7f"
                                             "d\xc2\x85"
                                             "e"));
    key(Qt::Key_Return);
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "abcde");
}

TEST_F(TextEntry, a_text_of_only_control_characters_counts_as_empty) {
    open(0, "");
    // Control characters have to be dropped before the test for an empty text, or two tabs would
    // be delivered as "".
    box()->insertPlainText(QStringLiteral("\t\t"));
    key(Qt::Key_Return);
    EXPECT_EQ(got.calls, 0);
}

TEST_F(TextEntry, text_from_an_input_method_is_delivered_as_utf8) {
    open(0, "");
    // The "ni" being composed is shown in the box but is not part of its text. The commit replaces
    // it, so no Latin letters may arrive.
    QInputMethodEvent compose(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(box(), &compose);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("你好"));
    QCoreApplication::sendEvent(box(), &commit);
    key(Qt::Key_Return);
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "你好");
}

TEST_F(TextEntry, longer_text_is_cut_to_255_bytes_at_a_whole_character) {
    struct Case {
        std::string typed;
        std::string delivered;
    };
    std::string cjk;
    // 100 characters of three bytes make 300 bytes, more than the limit. 255 is 85 x 3, so this
    // cut falls exactly between two characters.
    for (int i = 0; i < 100; ++i)
        cjk += "你";
    // In the last case 254 + 3 = 257 bytes are too many, and the whole last character goes,
    // leaving 254 rather than 255.
    const Case cases[] = {
        {std::string(300, 'a'), std::string(255, 'a')},
        {std::string(255, 'b'), std::string(255, 'b')},
        {cjk, cjk.substr(0, 255)},                             // 85 whole characters
        {std::string(254, 'c') + "你", std::string(254, 'c')}, // never half a character
    };
    for (const Case &c : cases) {
        // Cleared for each case, so a call count of 1 belongs to this case alone.
        got = {};
        open(0, "");
        box()->insertPlainText(QString::fromStdString(c.typed));
        key(Qt::Key_Return);
        ASSERT_EQ(got.calls, 1) << c.typed.size();
        EXPECT_EQ(got.text, c.delivered) << c.typed.size();
        EXPECT_TRUE(closed());
    }
}

TEST_F(TextEntry, an_invalid_utf8_start_text_shows_replacement_characters_and_delivers_valid_text) {
    // 0xFF and 0xFE occur nowhere in valid UTF-8. The literal is split so that the "2" is not read
    // as part of the escape.
    open(0, "1\xff\xfe"
            "2");
    // Moves the cursor to the end and drops the selection; the text itself is not changed.
    key(Qt::Key_End);
    key(Qt::Key_Return);
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.text.front(), '1');
    EXPECT_EQ(got.text.back(), '2');
    // text_entry_clean takes a writable buffer, so it works on a copy. A returned length equal to
    // the size means nothing was removed.
    std::string copy = got.text;
    EXPECT_EQ(text_entry_clean(copy.data()), copy.size()); // already clean
}

TEST_F(TextEntry, focus_goes_back_to_the_display_on_every_way_of_closing) {
    using close_fn = void (*)(TextEntry *);
    // Plain function pointers cannot capture, so the fixture is passed in for those that press a
    // key.
    const close_fn ways[] = {
        [](TextEntry *t) { t->key(Qt::Key_Return); },
        [](TextEntry *t) { t->key(Qt::Key_Escape); },
        [](TextEntry *) { ui_test_click(outside()); },
        [](TextEntry *) { text_entry_cancel(); },
    };
    for (close_fn close : ways) {
        // Each round must start with the focus in the box, or the check after closing would prove
        // nothing.
        open(TEXT_ENTRY_ALLOW_EMPTY);
        ASSERT_TRUE(box()->hasFocus());
        close(this);
        EXPECT_TRUE(closed());
        EXPECT_TRUE(display->hasFocus());
    }
}

TEST_F(TextEntry, opening_again_while_open_moves_the_box_and_replaces_the_callback) {
    open();
    static int first_calls;
    first_calls = 0;
    // Opens over the entry that is already open. Its callback must never run: the next open
    // replaces it without delivering "a".
    text_entry_open([](Obj *, uint16_t, uint8_t, void *, const char *) { ++first_calls; }, nullptr, target, 1,
                    0, nullptr, "a");
    Obj *other = plain(page, 300, 200, 120, 40);
    pass();
    text_entry_open(record, nullptr, other, 2, 0, nullptr, "b");
    pass();
    // The page's offset again: 100 + 300 = 400 and 50 + 200 = 250.
    EXPECT_EQ(box()->geometry(), QRect(400, 250, 120, 40));
    EXPECT_EQ(box()->toPlainText(), "b");
    key(Qt::Key_Return);
    EXPECT_EQ(first_calls, 0);
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.target, other);
    EXPECT_EQ(got.id, 2);
    EXPECT_TRUE(closed());
}

TEST_F(TextEntry, a_callback_may_open_the_next_entry_and_it_stays_open) {
    // Static, because the callback below has no captures to reach a local with.
    static Obj *next_target;
    next_target = plain(page, 0, 300, 100, 40);
    pass();
    text_entry_open(
        [](Obj *, uint16_t, uint8_t, void *, const char *) {
            // Called from inside the delivery of the first entry. The first entry has to be closed
            // before its callback runs; closing it afterwards would hide this new box.
            text_entry_open(record, nullptr, next_target, 9, 0, nullptr, "second");
        },
        nullptr, target, 1, 0, nullptr, "first");
    key(Qt::Key_Return);
    EXPECT_TRUE(text_entry_is_open());
    EXPECT_TRUE(box()->isVisible());
    EXPECT_FALSE(obj_has_flag(text_entry_backdrop(), LV_OBJ_FLAG_HIDDEN));
    EXPECT_EQ(box()->toPlainText(), "second");
    key(Qt::Key_Return);
    // One call, because the first entry delivered to the lambda and not to record.
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.id, 9);
    EXPECT_EQ(got.text, "second");
}

TEST_F(TextEntry, deleting_the_target_while_open_closes_the_entry_without_a_result) {
    open();
    type("5");
    obj_del(target);
    // The object is gone, so the fixture keeps no pointer to it.
    target = nullptr;
    pass();
    EXPECT_TRUE(closed());
    key(Qt::Key_Return); // a stray Enter reaches nothing
    text_entry_accept();
    ui_test_click(outside());
    EXPECT_EQ(got.calls, 0);
}

TEST_F(TextEntry, deleting_a_container_of_the_target_while_open_closes_the_entry) {
    open();
    // The target is deleted along with its container, and the entry has to notice that too.
    obj_del(page);
    page = target = nullptr;
    pass();
    EXPECT_TRUE(closed());
    text_entry_accept();
    EXPECT_EQ(got.calls, 0);
}

TEST_F(TextEntry, a_bubbled_delete_of_a_child_does_not_close_the_entry) {
    Obj *child = plain(target, 0, 0, 10, 10);
    // With this flag the child's delete event also reaches the target's handlers. The entry must
    // tell it from the deletion of the target itself and stay open.
    obj_add_flag(child, LV_OBJ_FLAG_EVENT_BUBBLE);
    open();
    obj_del(child);
    EXPECT_TRUE(text_entry_is_open());
    type("1");
    key(Qt::Key_Return);
    EXPECT_EQ(got.calls, 1);
}

TEST_F(TextEntry, a_callback_that_deletes_its_target_is_safe) {
    // The target is gone when the callback returns, so nothing after it may use the target.
    text_entry_open([](Obj *t, uint16_t, uint8_t, void *, const char *) { obj_del(t); }, nullptr, target, 1,
                    0, nullptr, "x");
    key(Qt::Key_Return);
    target = nullptr;
    pass();
    EXPECT_TRUE(closed());
}

TEST_F(TextEntry, nothing_opens_without_a_place_for_the_box) {
    text_entry_open(record, nullptr, nullptr, 1, 0, nullptr, "x"); // no rectangle, no target
    EXPECT_FALSE(text_entry_is_open());
    // Its last column lies before its first: 9 - 10 + 1 = 0 pixels wide. The valid target is not
    // used in its place.
    const Area empty{10, 10, 9, 20};
    text_entry_open(record, &empty, target, 1, 0, nullptr, "x");
    EXPECT_FALSE(text_entry_is_open());
    EXPECT_FALSE(box()->isVisible());
}

TEST_F(TextEntry, an_entry_without_a_target_delivers_nothing) {
    // The rectangle gives the box a place, so the entry opens. With no target to report, Enter
    // closes it without a call, although "x" is not empty.
    const Area r{10, 10, 209, 49};
    text_entry_open(record, &r, nullptr, 1, TEXT_ENTRY_ALLOW_EMPTY, nullptr, "x");
    EXPECT_TRUE(text_entry_is_open());
    key(Qt::Key_Return);
    EXPECT_EQ(got.calls, 0);
    EXPECT_TRUE(closed());
}

TEST_F(TextEntry, accept_and_cancel_while_closed_do_nothing) {
    // No entry has been opened yet, so there is no box to close and no callback to run.
    text_entry_accept();
    text_entry_cancel();
    EXPECT_EQ(got.calls, 0);
    EXPECT_FALSE(text_entry_is_open());
}

// ---- secrets ----

QLineEdit *secret_box() {
    // The cast gives null when the widget is missing or is not a QLineEdit, so the tests check the
    // result before using it.
    return qobject_cast<QLineEdit *>(native_secret_edit_widget());
}

TEST_F(TextEntry, a_secret_is_typed_into_a_masked_box_and_delivered_once) {
    open(static_cast<int16_t>(TEXT_ENTRY_SECRET | TEXT_ENTRY_ALLOW_EMPTY), "");
    QLineEdit *s = secret_box();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isVisible());
    EXPECT_FALSE(box()->isVisible());
    // The same rectangle the ordinary box would get for this target.
    EXPECT_EQ(s->geometry(), QRect(140, 80, 200, 48));
    EXPECT_EQ(s->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(s->hasFocus());
    QTest::keyClicks(s, "hunter22");
    EXPECT_FALSE(s->displayText().contains(QStringLiteral("hunter")));
    // One masking character for each of the eight typed.
    EXPECT_EQ(s->displayText().size(), 8);
    EXPECT_TRUE(box()->toPlainText().isEmpty()); // never in the ordinary box
    QTest::keyClick(s, Qt::Key_Return);
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "hunter22");
    EXPECT_EQ(got.flags, 0); // the secret bit is ours, not the caller's
    EXPECT_TRUE(closed());
    EXPECT_TRUE(s->text().isEmpty());
    // An undo history would let the secret be brought back into the emptied box.
    EXPECT_FALSE(s->isUndoAvailable());
    EXPECT_TRUE(display->hasFocus());
}

TEST_F(TextEntry, a_cancelled_secret_is_gone_from_the_box) {
    open(TEXT_ENTRY_SECRET, "");
    QLineEdit *s = secret_box();
    ASSERT_NE(s, nullptr);
    QTest::keyClicks(s, "pw");
    // Sent to the masked box itself, since the ordinary one is hidden.
    QTest::keyClick(s, Qt::Key_Escape);
    EXPECT_EQ(got.calls, 0);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(s->text().isEmpty());
}

TEST_F(TextEntry, a_secret_box_accepts_on_a_backdrop_tap_when_asked_and_has_no_menu) {
    open(static_cast<int16_t>(TEXT_ENTRY_SECRET | TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS), "");
    QLineEdit *s = secret_box();
    ASSERT_NE(s, nullptr);
    // The line edit's usual menu, with entries such as undo and paste, does not open.
    EXPECT_EQ(s->contextMenuPolicy(), Qt::NoContextMenu);
    QTest::keyClicks(s, "12345678");
    ui_test_click(outside());
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.text, "12345678");
    EXPECT_TRUE(s->text().isEmpty());
}

TEST_F(TextEntry, switching_from_a_secret_to_a_plain_entry_hides_and_empties_the_secret_box) {
    open(TEXT_ENTRY_SECRET, "");
    QLineEdit *s = secret_box();
    ASSERT_NE(s, nullptr);
    QTest::keyClicks(s, "pw");
    // Opened with the secret still being typed. The masked box has to be emptied as well as
    // hidden, and "pw" must not turn up in the new entry.
    open(0, "name");
    EXPECT_FALSE(s->isVisible());
    EXPECT_TRUE(s->text().isEmpty());
    EXPECT_TRUE(box()->isVisible());
    key(Qt::Key_Return);
    EXPECT_EQ(got.text, "name");
}

} // namespace
