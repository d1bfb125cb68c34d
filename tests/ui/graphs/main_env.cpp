// The QApplication of every test of this binary.
#include "ui_env.h"

UI_TEST_ENVIRONMENT("ui_graphs_tests", none);
