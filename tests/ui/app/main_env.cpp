// The QApplication of every test of this binary, and the asset volume with the pictures and font.
#include "ui_env.h"

UI_TEST_ENVIRONMENT("ui_app_tests", volume);
