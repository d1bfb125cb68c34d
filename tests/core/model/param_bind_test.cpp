/*
 * Drives the table that ties an object's address to a slot number, through ui_bind_slot,
 * ui_bound_slot and ui_unbind. The table is shared state that outlives a test, so the fixture
 * empties it before and after each one. Slot 0 is the answer for an unbound object, which is why
 * the tests bind nonzero numbers. A full table shows itself by a message on standard output, so
 * the tests capture that output around the binds in question.
 */
#include "model/param.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The eight spare elements give addresses beyond a full table, such as UI_BIND_CAPACITY + 5 for an
// object that was not bound.
struct BindTest : ::testing::Test {
    // Distinct addresses standing in for control objects.
    std::vector<char> objects = std::vector<char>(UI_BIND_CAPACITY + 8);
    const void *obj(size_t i) const { return &objects[i]; }
    // Null empties the whole table; a later test's vector may get the same addresses, and leftover
    // entries would then answer for its objects.
    void SetUp() override { ui_unbind(nullptr); }
    void TearDown() override { ui_unbind(nullptr); }
};

TEST_F(BindTest, bound_slot_of_an_unknown_object_is_zero) {
    EXPECT_EQ(ui_bound_slot(obj(0)), 0u);
    EXPECT_EQ(ui_bound_slot(nullptr), 0u);
}

TEST_F(BindTest, every_object_finds_its_own_slot_whatever_the_lookup_order) {
    for (size_t i = 0; i < 50; ++i)
        ui_bind_slot(obj(i), static_cast<uint32_t>(1000 + i));
    // Lookups move entries to the front; repeated and shuffled lookups must stay correct.
    for (size_t round = 0; round < 3; ++round)
        for (size_t i : {49u, 0u, 17u, 17u, 1u, 48u, 0u, 25u})
            EXPECT_EQ(ui_bound_slot(obj(i)), 1000 + i) << "object " << i;
    for (size_t i = 0; i < 50; ++i)
        EXPECT_EQ(ui_bound_slot(obj(i)), 1000 + i);
}

TEST_F(BindTest, binding_the_same_object_twice_keeps_one_entry_with_the_second_slot) {
    ui_bind_slot(obj(0), 5);
    ui_bind_slot(obj(0), 9);
    EXPECT_EQ(ui_bound_slot(obj(0)), 9u);
    // One entry only: the rest of the capacity still takes 1023 other objects.
    testing::internal::CaptureStdout();
    // Object 0 already holds an entry, so a duplicate for it would push the last of these binds
    // over the limit and print.
    for (size_t i = 1; i < UI_BIND_CAPACITY; ++i)
        ui_bind_slot(obj(i), static_cast<uint32_t>(i));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ui_bound_slot(obj(UI_BIND_CAPACITY - 1)), UI_BIND_CAPACITY - 1);
}

TEST_F(BindTest, full_table_reports_the_bug_and_keeps_running) {
    for (size_t i = 0; i < UI_BIND_CAPACITY; ++i)
        ui_bind_slot(obj(i), static_cast<uint32_t>(i + 1));
    testing::internal::CaptureStdout();
    ui_bind_slot(obj(UI_BIND_CAPACITY), 77);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bug: not enough space!\n");
    EXPECT_EQ(ui_bound_slot(obj(UI_BIND_CAPACITY)), 0u) << "the extra object stays unbound";
    for (size_t i = 0; i < UI_BIND_CAPACITY; ++i)
        ASSERT_EQ(ui_bound_slot(obj(i)), i + 1);
    testing::internal::CaptureStdout();
    ui_bind_slot(obj(3), 300);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "rebinding a known object needs no room";
    EXPECT_EQ(ui_bound_slot(obj(3)), 300u);
}

TEST_F(BindTest, unbinding_a_deleted_control_frees_its_entry) {
    for (size_t i = 0; i < UI_BIND_CAPACITY; ++i)
        ui_bind_slot(obj(i), static_cast<uint32_t>(i + 1));
    // Taking out the front entry tests removal at the head of the lookup order; the loop below
    // shows that the others stay reachable.
    ui_bound_slot(obj(500)); // now at the front
    ui_unbind(obj(500));
    EXPECT_EQ(ui_bound_slot(obj(500)), 0u);
    testing::internal::CaptureStdout();
    ui_bind_slot(obj(UI_BIND_CAPACITY), 4242);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ui_bound_slot(obj(UI_BIND_CAPACITY)), 4242u);
    for (size_t i = 0; i < UI_BIND_CAPACITY; ++i) {
        if (i != 500) {
            ASSERT_EQ(ui_bound_slot(obj(i)), i + 1) << i;
        }
    }
    ui_unbind(obj(UI_BIND_CAPACITY + 5)); // unknown: nothing happens
    EXPECT_EQ(ui_bound_slot(obj(0)), 1u);
}

} // namespace
