#pragma once
// The interface built inside the test process, as start-up builds it (language "en", fonts, the
// host text box), with every piece of engine and interface state reset before and after each
// test, and a simulator that is stopped at the end.
#include "e2e_support.h"

#include "widgets/lvq/lvq.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace e2e {

struct InterfaceTest : ::testing::Test {
    sim mixer;
    std::unique_ptr<lvq::Display> display;

    // Choose the clock (real or fake) before calling these.
    void SetUp() override;
    void TearDown() override;
};

} // namespace e2e
