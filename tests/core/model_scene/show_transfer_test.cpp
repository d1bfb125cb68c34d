/*
 * Checks which parameter words go into a sent show, and the wording of the report on the result.
 */
#include "model/show_transfer.h"

#include <gtest/gtest.h>

#include <string>

#include "base/lang.h"

namespace {

TEST(ShowTransfer, TheMixersOwnWordsStayOutOfASentShow) {
    const struct {
        ParamId id;
        bool sent;
    } cases[] = {
        {0, false},   {2, false},    {47, false},   {56, false},   {63, false},
        {64, true},   {1000, true},  {2195, true},  {2196, false}, {2197, true},
        {2268, true}, {2269, false}, {2278, false}, {2279, false}, {2280, false},
        {2281, true}, {2605, true},  {2606, false}, {2607, false}, {65535, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(show_word_is_sent(c.id), c.sent) << c.id;
    // Of 2607 words, 0 to 63, 2196, 2269 to 2280 and 2606 stay out: 2607 - 64 - 1 - 12 - 1 = 2529.
    int sent = 0;
    for (ParamId id = 0; id < PARAM_COUNT; ++id)
        if (show_word_is_sent(id)) ++sent;
    EXPECT_EQ(sent, 2529);
}

TEST(ShowTransfer, TheReportSaysWhatWasWrittenAndWhatFailed) {
    lang_init(lang_table);
    lang_select("en");
    show_send_report all{};
    for (bool &w : all.scene_written)
        w = true;
    all.scenes_written = 16;
    all.words_sent = 2529;
    all.names_sent = 40;
    char text[256];
    show_send_report_text(all, text, sizeof text);
    EXPECT_STREQ(text, "Show written: 16 of 16 scenes, 2529 words, 40 strip names.");

    show_send_report part = all;
    part.scene_written[2] = part.scene_written[6] = false;
    // The count is a field of its own and has to be changed along with the flags.
    part.scenes_written = 14;
    part.words_unconfirmed = 2;
    part.device_name_sent = true;
    show_send_report_text(part, text, sizeof text);
    // 2529 sent less 2 unconfirmed gives 2527. Flags 2 and 6 appear as scenes 3 and 7, and the
    // device name is listed only when it was sent.
    EXPECT_STREQ(text, "Show written in part: 14 of 16 scenes, 2527 words, 40 strip names, the device name. "
                       "Failed scenes: 3 7. Not confirmed: 2 words, 0 strip names.");

    char small[12];
    show_send_report_text(part, small, sizeof small);
    // Cut to 11 characters, with the twelfth byte for the terminator.
    EXPECT_EQ(std::string(small), "Show writte");
}

} // namespace
