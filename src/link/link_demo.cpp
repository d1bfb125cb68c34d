#include "link/transport.h"

// The demo transport carries nothing: the interface runs on its own parameter image. The none
// kind (a rejected mixer) behaves the same way.

const link_backend link_demo_backend = {"demo", nullptr, nullptr, nullptr, nullptr};
const link_backend link_none_backend = {"none", nullptr, nullptr, nullptr, nullptr};
