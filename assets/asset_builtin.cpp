/*
 * Turns the two symbols that bound the linked-in image into a start pointer and a byte count, and
 * hands both to the asset volume.
 */
#include "asset_builtin.h"

#include "platform/asset.h"

// Bounds of the image, placed by asset_volume_data.cpp.
extern "C" const uint8_t ktm20_asset_volume_begin[];
extern "C" const uint8_t ktm20_asset_volume_end[];

const uint8_t *asset_builtin_image() {
    return ktm20_asset_volume_begin;
}

size_t asset_builtin_image_size() {
    return static_cast<size_t>(ktm20_asset_volume_end - ktm20_asset_volume_begin);
}

void asset_volume_use_builtin() {
    asset_volume_set_image(asset_builtin_image(), asset_builtin_image_size());
}
