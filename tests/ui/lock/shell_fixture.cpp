// The settings-page shell (the interface as start-up builds it over a recording transport) is
// shared with the settings tests.
#include "setting/setting_fixture.cpp"
