/*
 * Checks the copy page, which copies all words of one input or output strip onto the checked
 * target strips and sends them to the mixer. The fixture opens the page, fills param_image with
 * values that tell the strips of a section apart, and clears the sent frames, so that what a test
 * finds comes from its own taps. A test picks a source, checks targets and presses copy, then
 * compares the image, which changes at once, with the writes, which go out as the clock advances.
 * While those are pending copy_busy is set and blocks both sections. No mixer answers here, so a
 * copy ends when its writes are given up.
 */
#include "net_fixture.h"

#include "find_obj.h"

#include "link/frame.h"
#include "model/app_state.h"
#include "model/param.h"
#include "pages/copy_page.h"
#include "pages/setting_page.h"
#include "widgets/lvq/widgets/dropdown.h"
#include "widgets/lvq/widgets/label.h"

#include <set>
#include <string>
#include <vector>

using namespace lvq;

namespace net_test {
namespace {

// Input channel n (0-based) owns the 58 words 64 + 58 n + k, output n the 48 words 1572 + 48 n + k.
ParamId input_word(int n, int k) {
    // Input 2 (CH3) starts at 64 + 116 = 180 and ends with word 57 at 237; input 3 follows at 238.
    return static_cast<ParamId>(64 + 58 * n + k);
}
ParamId output_word(int n, int k) {
    // Output 4 (AUX5/6), the last one, covers 1572 + 192 = 1764 up to 1811.
    return static_cast<ParamId>(1572 + 48 * n + k);
}

struct CopyPage : SubPageShell {
    void SetUp() override {
        SubPageShell::SetUp();
        open_entry(ENTRY_COPY);
        // Done after the page is open and straight in the image, so filling sends nothing.
        fill_words();
        sent.clear();
    }
    // Every word of every offered strip differs from every other one.
    static void fill_words() {
        // The top hex digit tells the input and the rest the word: word 5 of input 2 holds 0x3005.
        for (int n = 0; n < COPY_INPUTS; ++n)
            for (int k = 0; k < 58; ++k)
                param_image[input_word(n, k)] = static_cast<uint16_t>(0x1000 * (n + 1) + k);
        // Outputs are 0x0800 apart: word 5 of output 1 holds 0x1005.
        for (int n = 0; n < COPY_OUTPUTS; ++n)
            for (int k = 0; k < 48; ++k)
                param_image[output_word(n, k)] = static_cast<uint16_t>(0x0800 * (n + 1) + k);
    }
    static Obj *part(const char *section, const std::string &name) {
        return obj(std::string("copy.") + section + "." + name);
    }
    // Target indexes count from 0, so target2 in the input section is the cell labelled CH3.
    static Obj *target(const char *section, int i) { return part(section, "target" + std::to_string(i)); }
    static void choose_source(const char *section, int index) {
        dropdown_set_selected(part(section, "source"), static_cast<uint16_t>(index));
    }
    static void press_copy(const char *section) {
        tap(part(section, "copy"));
        ui_test_advance(20);
    }
    // A set, so a word sent more than once counts once; the tests ask which words went out, not
    // how often.
    static std::set<ParamId> written_ids() {
        std::set<ParamId> ids;
        for (const auto &[id, value] : written())
            ids.insert(id);
        return ids;
    }
    static std::string status(const char *section) { return text(part(section, "status")); }
};

TEST_F(CopyPage, shows_both_sections_with_the_strip_names) {
    EXPECT_EQ(text(part("in", "title")), "Input");
    EXPECT_EQ(text(part("out", "title")), "Output");
    EXPECT_EQ(text(part("in", "copy")), "Copy");
    for (int i = 0; i < COPY_INPUT_CELLS; ++i) {
        // The input section has COPY_INPUT_CELLS cells, but just the first 12 stand for strips and
        // the others stay hidden.
        EXPECT_EQ(hidden(target("in", i)), i >= 12) << i;
        if (i < 12) {
            EXPECT_EQ(text(target("in", i)), "CH" + std::to_string(i + 1));
        }
    }
    const char *const outputs[] = {"AUX1", "AUX2", "AUX3", "AUX4", "AUX5/6"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(text(target("out", i)), outputs[i]);
    EXPECT_EQ(dropdown_get_option_cnt(part("in", "source")), 12);
    EXPECT_EQ(dropdown_get_option_cnt(part("out", "source")), 5);
    EXPECT_EQ(status("in"), "");
}

TEST_F(CopyPage, showing_the_page_asks_for_the_current_scene_again) {
    // The set-up has already shown the page once, so the test leaves it, forgets the frames so far
    // and comes back to see the request of this visit.
    tap(setting_page_entry(0));
    ui_test_advance(40);
    sent.clear();
    open_entry(ENTRY_COPY);
    EXPECT_TRUE(read_sent(2196));
}

TEST_F(CopyPage, source_among_the_targets_is_skipped) {
    choose_source("in", 2); // CH3
    // The source is checked as a target on purpose, together with CH5.
    tap(target("in", 2));
    tap(target("in", 4));
    press_copy("in");
    for (int k = 0; k < 58; ++k) {
        EXPECT_EQ(param_image[input_word(4, k)], param_image[input_word(2, k)]) << k;
        EXPECT_EQ(param_image[input_word(2, k)], 0x3000 + k) << "the source is unchanged";
    }
    ui_test_advance(200);
    std::set<ParamId> expected;
    for (int k = 0; k < 58; ++k)
        expected.insert(input_word(4, k));
    // Comparing the whole set shows both that all 58 words of CH5 went out and that no word of the
    // source, or of another strip, did.
    EXPECT_EQ(written_ids(), expected);
    EXPECT_EQ(status("in"), "Copying...");
    EXPECT_TRUE(obj_has_state(target("in", 2), LV_STATE_CHECKED)) << "targets stay checked";
    EXPECT_TRUE(obj_has_state(target("in", 4), LV_STATE_CHECKED));
}

// Copying a strip onto itself counts as having no target: there is no write, no busy state and no
// status text.
TEST_F(CopyPage, nothing_happens_without_a_target_other_than_the_source) {
    struct Case {
        const char *name;
        std::vector<int> checked;
    } cases[] = {{"none", {}}, {"only the source", {2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        choose_source("in", 2);
        for (int i : c.checked)
            tap(target("in", i));
        press_copy("in");
        ui_test_advance(200);
        EXPECT_TRUE(written().empty());
        EXPECT_FALSE(copy_busy);
        EXPECT_EQ(status("in"), "");
        // A tap toggles a target, so this second one leaves no check behind.
        for (int i : c.checked)
            tap(target("in", i)); // unchecked again
    }
}

TEST_F(CopyPage, a_second_press_while_writes_are_pending_does_nothing) {
    choose_source("in", 0);
    tap(target("in", 1));
    press_copy("in");
    ASSERT_TRUE(copy_busy);
    // Another target and the output section, both while the first writes are pending.
    tap(target("in", 6));
    press_copy("in");
    choose_source("out", 0);
    tap(target("out", 1));
    press_copy("out");
    // Input 6 and output 1 must still hold their fill values, 0x7000 + k and 0x1000 + k. The one
    // busy flag therefore covers both sections, and a press during a copy is dropped, not queued.
    for (int k = 0; k < 58; ++k)
        EXPECT_EQ(param_image[input_word(6, k)], 0x7000 + k);
    for (int k = 0; k < 48; ++k)
        EXPECT_EQ(param_image[output_word(1, k)], 0x1000 + k);
    EXPECT_EQ(status("out"), "");
}

TEST_F(CopyPage, the_finished_text_follows_the_last_write_and_then_goes) {
    choose_source("out", 0);
    tap(target("out", 2));
    press_copy("out");
    EXPECT_EQ(status("out"), "Copying...");
    EXPECT_EQ(obj_get_style_text_color(part("out", "status"), LV_PART_MAIN), 0xFFFF);
    // The mixer never answers here: the writes are given up after their four transmissions.
    ui_test_advance(100);
    EXPECT_TRUE(copy_busy);
    // The limit of 3000 makes a copy that never ends fail in the checks below instead of hanging
    // the test.
    int waited = 0;
    while (status("out") == "Copying..." && waited < 3000) {
        ui_test_advance(20);
        waited += 20;
    }
    EXPECT_FALSE(copy_busy);
    EXPECT_EQ(status("out"), "Copy finished!");
    // 0x07E0 has just the six green bits set in RGB565; while copying the text was white, 0xFFFF.
    EXPECT_EQ(obj_get_style_text_color(part("out", "status"), LV_PART_MAIN), 0x07E0);
    EXPECT_EQ(status("in"), "");
    ui_test_advance(1100);
    EXPECT_EQ(status("out"), "");
}

TEST_F(CopyPage, a_new_copy_keeps_its_progress_text_until_it_finishes) {
    choose_source("in", 0);
    tap(target("in", 1));
    press_copy("in");
    while (status("in") != "Copy finished!")
        ui_test_advance(20);
    // A copy started just before the finished text would be emptied.
    ui_test_advance(900);
    // CH2 is still checked, so this press starts the same copy again. By the check below 900 + 20
    // + 200 = 1120 ms have passed since the first copy finished, longer than its text stays, so a
    // clearing still due from that copy would have removed the new progress text.
    press_copy("in");
    ui_test_advance(200);
    EXPECT_EQ(status("in"), "Copying...");
}

// One copy between two outputs, and whether word 13 goes along with the other 47 words.
struct OutputCase {
    int source;
    int target;
    bool word13_copied;
};

// Word 13 is left out as soon as the stereo output is source or target; between two mono outputs
// it is copied like the rest.
TEST_F(CopyPage, the_stereo_output_keeps_word_13_on_both_sides) {
    const OutputCase cases[] = {
        {4, 0, false}, // AUX5/6 to AUX1
        {0, 4, false}, // AUX1 to AUX5/6
        {0, 1, true},  // AUX1 to AUX2: all 48 words
    };
    for (const OutputCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
        // The case before has overwritten its target, so the known values are put back first.
        fill_words();
        choose_source("out", c.source);
        tap(target("out", c.target));
        press_copy("out");
        for (int k = 0; k < 48; ++k) {
            // For AUX5/6 to AUX1, word 12 must become 0x2800 + 12 = 0x280C, while word 13 stays at
            // AUX1's own 0x0800 + 13 = 0x080D.
            const uint16_t want = k == 13 && !c.word13_copied
                                      ? static_cast<uint16_t>(0x0800 * (c.target + 1) + k)
                                      : static_cast<uint16_t>(0x0800 * (c.source + 1) + k);
            EXPECT_EQ(param_image[output_word(c.target, k)], want) << "word " << k;
        }
        ui_test_advance(200);
        // What goes to the mixer for the target's word 13 is its final value.
        for (const auto &[id, value] : written())
            if (id == output_word(c.target, 13)) {
                EXPECT_EQ(value, param_image[id]);
            }
        // The loop above also passes when word 13 is not sent at all; this shows that the copy did
        // reach the mixer, up to its last word.
        EXPECT_EQ(written_ids().count(output_word(c.target, 47)), 1u);
        tap(target("out", c.target)); // unchecked for the next case
        // A press during a pending copy is ignored, so the next case has to wait for this one to
        // end before it starts with an empty list of frames.
        while (copy_busy)
            ui_test_advance(20);
        sent.clear();
    }
}

} // namespace
} // namespace net_test
