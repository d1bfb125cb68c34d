#pragma once
#include <cstddef>
#include <cstdint>

// The asset volume built from assets/ (pictures and font in a FAT12 image) and linked into the
// program by the library ktm20assets.

const uint8_t *asset_builtin_image();
size_t asset_builtin_image_size();
// Registers it as the image that asset_volume_mount serves (platform/asset.h).
void asset_volume_use_builtin();
