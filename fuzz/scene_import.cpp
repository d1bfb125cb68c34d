// Scene-file import on hostile bytes: every input is read both as a scrambled file and as the
// plain text inside one. Whatever the outcome, nothing may crash or read out of bounds; an
// accepted scene must be well formed and survive being written and read again unchanged.

#include "model/scene_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool terminated(const char *name) {
    return memchr(name, '\0', SCENE_NAME_SIZE) != nullptr;
}

void check_scene(scene_import_status status, const scene_content &scene) {
    check(status >= SCENE_IMPORT_OK && status <= SCENE_IMPORT_WRONG_DEVICE, "status in range");
    check((scene_import_message(status) == nullptr) == (status == SCENE_IMPORT_OK), "message for refusals");
    if (status != SCENE_IMPORT_OK) return;
    check(terminated(scene.name), "scene name terminated");
    for (const auto &n : scene.strip_names)
        check(terminated(n), "strip name terminated");
    check(scene.image[PARAM_COUNT - 1] == scene_image_checksum(scene.image), "word 2606 is the checksum");

    // What was accepted is written and read back unchanged.
    const std::vector<uint8_t> file = scene_file_encode(scene);
    auto again = std::make_unique<scene_content>();
    check(scene_file_decode(file.data(), file.size(), again.get()) == SCENE_IMPORT_OK, "re-import accepted");
    check(again->num == scene.num, "num kept");
    check(strcmp(again->name, scene.name) == 0, "name kept");
    for (size_t k = 0; k < SCENE_STRIP_NAME_COUNT; ++k)
        check(strcmp(again->strip_names[k], scene.strip_names[k]) == 0, "strip name kept");
    check(memcmp(again->image, scene.image, sizeof scene.image) == 0, "words kept");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto scene = std::make_unique<scene_content>();
    check_scene(scene_file_decode(data, size, scene.get()), *scene);
    // The plain text, without a terminating NUL of its own: the parser must stop at size.
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    if (size) memcpy(text.get(), data, size);
    check_scene(scene_file_parse_text(text.get(), size, scene.get()), *scene);
    return 0;
}
