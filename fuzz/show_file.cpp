// Show files on hostile bytes: every input is read as a whole file, and again as the body of a file
// with a correct header and checksum, so that the checks behind the checksum are reached too.
// Nothing may crash or read out of bounds; a refusal leaves the output untouched; an accepted show
// is written back to exactly the same bytes.

#include "model/show_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void read_and_check(const uint8_t *bytes, size_t n) {
    auto show = std::make_unique<show_data>();
    memset(show.get(), 0xA5, sizeof *show);
    auto untouched = std::make_unique<show_data>(*show);
    const show_read_status status = show_file_decode(bytes, n, show.get());
    check(status >= SHOW_READ_OK && status <= SHOW_READ_UNREADABLE, "status in range");
    check((show_read_message(status) == nullptr) == (status == SHOW_READ_OK), "message for refusals");
    if (status != SHOW_READ_OK) {
        check(memcmp(show.get(), untouched.get(), sizeof *show) == 0, "a refusal changes nothing");
        return;
    }
    const std::vector<uint8_t> again = show_file_encode(*show);
    check(again.size() == n && memcmp(again.data(), bytes, n) == 0, "an accepted file is written back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    read_and_check(data, size);

    // The input as the body of a well-formed file.
    auto defaults = std::make_unique<show_data>();
    show_defaults(defaults.get());
    std::vector<uint8_t> file = show_file_encode(*defaults);
    const size_t body = SHOW_FILE_SIZE - SHOW_HEADER_SIZE - SHOW_CHECKSUM_SIZE;
    memcpy(file.data() + SHOW_HEADER_SIZE, data, size < body ? size : body);
    const uint32_t crc = show_crc32(file.data(), SHOW_HEADER_SIZE + body);
    for (int i = 0; i < 4; ++i)
        file[SHOW_HEADER_SIZE + body + i] = static_cast<uint8_t>(crc >> (8 * i));
    read_and_check(file.data(), file.size());
    return 0;
}
