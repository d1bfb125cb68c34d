// The QApplication of every test of this binary, the asset volume the pictures come from, and the
// interface fonts.
#include "ui_env.h"

UI_TEST_ENVIRONMENT("ui_keys_tests", with_fonts);
