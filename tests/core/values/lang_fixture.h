#pragma once
#include "base/lang.h"

#include <gtest/gtest.h>

// Runs a test with one of the built-in languages current.
struct LangTest : ::testing::Test {
    static void use(const char *name) {
        ASSERT_EQ(lang_init(lang_table), 0);
        ASSERT_EQ(lang_select(name), 0);
    }
};
struct EnglishTest : LangTest {
    void SetUp() override { use("en"); }
};
struct ChineseTest : LangTest {
    void SetUp() override { use("zh-cn"); }
};
