// The effects page against the simulator: a program chosen in the picker, a program stepped into
// the user programs and a user type chosen reach the mixer's program words and the unit's type and
// parameter words; a type changed on the mixer shows on the page and is not written back.
#include "connected_fixture.h"

#include "find_obj.h"

#include "model/commands.h"
#include "model/param.h"
#include "pages/efx_page.h"
#include "system/page_manager.h"
#include "widgets/lvq/lvq.h"
#include "widgets/value_tile.h"

#include <gtest/gtest.h>

#include <string>

using namespace lvq;

namespace {

// The program words of the two effect units and the first word of each unit's block.
constexpr ParamId PROGRAM_WORD[2] = {2257, 2258};
constexpr ParamId UNIT_BASE[2] = {2088, 2133};

ParamId word(int unit, int slot) {
    return static_cast<ParamId>(UNIT_BASE[unit] + slot);
}

struct EfxE2e : e2e::ConnectedInterfaceTest {
    void open(int unit) {
        ui_switch_page(PAGE_EFX, unit);
        loop_for(100);
    }
    static Obj *part(const std::string &name) { return ui_test::find(name); }
    // Waits until the mixer holds the word and the interface no longer waits for its echo.
    bool mixer_holds(ParamId id, long value) {
        return loop_until([&] { return !pending_test(param_writes, id) && mixer_word(id) == value; }, 3000);
    }
    static std::string tile_value(const Obj *t) { return static_cast<const ValueTile *>(t)->value; }
    static std::string tile_title(const Obj *t) { return static_cast<const ValueTile *>(t)->title; }
};

TEST_F(EfxE2e, a_program_and_a_user_type_chosen_on_the_page_reach_the_mixer) {
    ASSERT_NO_FATAL_FAILURE(start_connected());

    // Unit 1: factory program 3 from the program picker.
    open(1);
    click(part("efx.select"));
    ASSERT_FALSE(obj_has_flag(part("efx.programs"), LV_OBJ_FLAG_HIDDEN));
    click(part("efx.programs.entry2"));
    click(part("efx.programs.ok"));
    EXPECT_TRUE(mixer_holds(PROGRAM_WORD[1], 3));
    EXPECT_EQ(tile_title(part("efx.effect_tile")), "EFF3");

    // Unit 0: program 16 from the picker, then one step up into the first user program.
    open(0);
    click(part("efx.select"));
    click(part("efx.programs.entry15"));
    click(part("efx.programs.ok"));
    ASSERT_TRUE(mixer_holds(PROGRAM_WORD[0], 16));
    click(part("efx.effect_tile"));
    click(part("efx.plus"));
    EXPECT_TRUE(mixer_holds(PROGRAM_WORD[0], 17));
    EXPECT_EQ(tile_title(part("efx.effect_tile")), "EFF(USER1)");

    // The user program's type: the plate reverb with its two defaults.
    ASSERT_FALSE(obj_has_flag(part("efx.edit"), LV_OBJ_FLAG_HIDDEN));
    click(part("efx.edit"));
    ASSERT_FALSE(obj_has_flag(part("efx.types"), LV_OBJ_FLAG_HIDDEN));
    click(part("efx.types.entry2"));
    click(part("efx.types.ok"));
    EXPECT_TRUE(mixer_holds(word(0, 40), 3));
    EXPECT_TRUE(mixer_holds(word(0, 41), 8));
    EXPECT_TRUE(mixer_holds(word(0, 42), 80));
    loop_for(300);
    EXPECT_EQ(tile_value(part("efx.effect_tile")), "REVERB PLATE");
    EXPECT_EQ(tile_value(part("efx.param1_tile")), "8ms");
    EXPECT_EQ(tile_value(part("efx.param2_tile")), "8.0s");
    // The other unit kept its own words.
    EXPECT_EQ(mixer_word(PROGRAM_WORD[1]), 3);
    EXPECT_EQ(mixer_word(PROGRAM_WORD[0]), 17);
}

TEST_F(EfxE2e, a_type_changed_on_the_mixer_shows_with_its_parameters_and_is_not_written_back) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    open(1);
    sent.clear();
    // Unit 1's plate reverb with a 20 ms pre-delay, set on the mixer.
    const ParamId type = word(1, 40), p1 = word(1, 41);
    EXPECT_EQ(mixer.control("set " + std::to_string(p1) + " 20").rfind("OK", 0), 0u);
    EXPECT_EQ(mixer.control("set " + std::to_string(type) + " 19").rfind("OK", 0), 0u);
    ASSERT_TRUE(loop_until([] { return tile_value(part("efx.effect_tile")) == "REVERB PLATE"; }, 3000));
    ASSERT_TRUE(loop_until([] { return tile_value(part("efx.param1_tile")) == "20ms"; }, 3000));
    EXPECT_EQ(tile_title(part("efx.param1_tile")), "Rvb PreDly");
    loop_for(300);
    EXPECT_FALSE(wrote(type));
    EXPECT_FALSE(wrote(p1));
}

} // namespace
