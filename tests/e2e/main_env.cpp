// The QApplication and the asset volume for the tests that build the interface in this process.
#include "ui_env.h"

UI_TEST_ENVIRONMENT("e2e_app_tests", volume);
