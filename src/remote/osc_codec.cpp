/*
 * Unpacks a datagram into messages for a callback and packs values or strings into a reply.
 * Decoding recurses through bundles, checks each element's size before stepping into it, and adds
 * up the failures, while liblo validates and reads the messages themselves. Callbacks run
 * synchronously, before the decoder returns. When several elements fail, the error text is that of
 * the last one.
 */
#include "remote/osc_codec.h"

#include <lo/lo.h>

#include <cstring>
#include <memory>

namespace {

// Works byte by byte, so p needs no alignment and the host's byte order does not matter. The casts
// come first because shifting a promoted int by 24 could reach its sign bit.
uint32_t be32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Lets unique_ptr free the liblo message on every way out of a function.
struct message_deleter {
    void operator()(lo_message m) const { lo_message_free(m); }
};
using message_ptr = std::unique_ptr<std::remove_pointer_t<lo_message>, message_deleter>;

template <typename T> T read_unaligned(const void *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool decode_message(const uint8_t *data, size_t size, const std::function<void(const osc_message_in &)> &fn,
                    std::string *error) {
    // liblo checks the whole message (padding, type tags, sizes) before it hands anything out; it
    // keeps its own copy, so the buffer may be const.
    int result = 0;
    message_ptr m(lo_message_deserialise(const_cast<uint8_t *>(data), size, &result));
    if (!m) {
        if (error) *error = "malformed message (liblo error " + std::to_string(result) + ")";
        return false;
    }
    osc_message_in in;
    // Points into the caller's buffer, so a handler that needs the path after it returns must copy
    // it.
    in.path = reinterpret_cast<const char *>(data); // checked NUL-terminated by the decoder
    const char *types = lo_message_get_types(m.get());
    lo_arg **argv = lo_message_get_argv(m.get());
    const int argc = lo_message_get_argc(m.get());
    // Arguments past the eighth are dropped silently, without setting bad_type.
    for (int k = 0; k < argc && k < OSC_ARGS_MAX; ++k) {
        remote_arg &a = in.args[in.argc++];
        // OSC arguments are aligned to 4 bytes only, so the 8-byte union is never read in place.
        const void *raw = argv[k];
        switch (types[k]) {
        case LO_INT32:
            a.number = read_unaligned<int32_t>(raw);
            break;
        case LO_FLOAT:
            a.number = read_unaligned<float>(raw);
            break;
        case LO_DOUBLE:
            a.number = read_unaligned<double>(raw);
            break;
        case LO_INT64:
            // A double holds integers exactly only up to 2^53, so larger ones are rounded.
            a.number = static_cast<double>(read_unaligned<int64_t>(raw));
            break;
        case LO_TRUE:
            a.number = 1;
            break;
        case LO_FALSE:
            a.number = 0;
            break;
        case LO_STRING:
        case LO_SYMBOL:
            a.is_text = true;
            a.text = static_cast<const char *>(raw);
            break;
        default:
            // The argument keeps its position as an empty text, and the message is still
            // delivered; the handler has to look at bad_type.
            in.bad_type = true;
            a.is_text = true;
            a.text = "";
            break;
        }
    }
    fn(in);
    return true;
}

// Returns the number of failures in this packet and everything nested in it.
int decode(const uint8_t *data, size_t size, int depth, const std::function<void(const osc_message_in &)> &fn,
           std::string *error) {
    static constexpr char BUNDLE[] = "#bundle";
    // The comparison includes the terminating NUL, eight bytes in all, and the time tag takes
    // another eight. A shorter bundle fails the '/' test below.
    if (size >= 16 && std::memcmp(data, BUNDLE, sizeof BUNDLE) == 0) {
        // The outermost bundle has depth 0, so four levels are opened and a fifth counts as one
        // failure.
        if (depth >= OSC_BUNDLE_DEPTH) {
            if (error) *error = "bundles nested too deep";
            return 1;
        }
        int bad = 0;
        size_t at = 16; // "#bundle\0" and the time tag; the tag is ignored, everything runs at once
        while (at < size) {
            if (size - at < 4) {
                if (error) *error = "truncated bundle";
                return bad + 1;
            }
            const uint32_t n = be32(data + at);
            at += 4;
            // at never exceeds size, so the subtraction cannot wrap. In a 32-byte bundle the first
            // element starts at 20 and may have 12 bytes; 16 is refused. A wrong size ends this
            // bundle, because the start of the next element is then unknown.
            if (n == 0 || n % 4 != 0 || n > size - at) {
                if (error) *error = "bundle element of a wrong size";
                return bad + 1;
            }
            // A failure inside the element is only counted; its size was valid, so the loop goes
            // on with the next one.
            bad += decode(data + at, n, depth + 1, fn, error);
            at += n;
        }
        return bad;
    }
    if (size == 0 || data[0] != '/') {
        if (error) *error = "not an OSC message";
        return 1;
    }
    return decode_message(data, size, fn, error) ? 0 : 1;
}

std::vector<uint8_t> serialise(lo_message m, const char *path) {
    std::vector<uint8_t> out;
    // liblo gives the length first, so the buffer is allocated once at full size.
    size_t n = lo_message_length(m, path);
    if (n == 0) return out;
    out.resize(n);
    if (!lo_message_serialise(m, path, out.data(), &n)) out.clear();
    out.resize(n);
    return out;
}

} // namespace

// Null data counts as one failure and leaves *error as it was.
int osc_decode(const uint8_t *data, size_t size,
               const std::function<void(const osc_message_in &)> &on_message, std::string *error) {
    if (!data) return 1;
    return decode(data, size, 0, on_message, error);
}

// Text takes precedence over integral, and a fractional number is narrowed to float32.
std::vector<uint8_t> osc_encode_value(const char *path, const remote_value &v) {
    message_ptr m(lo_message_new());
    if (v.is_text)
        lo_message_add_string(m.get(), v.text.c_str());
    else if (v.integral)
        lo_message_add_int32(m.get(), static_cast<int32_t>(v.number));
    else
        lo_message_add_float(m.get(), static_cast<float>(v.number));
    return serialise(m.get(), path);
}

// An empty list still produces a message, one without arguments.
std::vector<uint8_t> osc_encode_strings(const char *path, const std::vector<std::string> &texts) {
    message_ptr m(lo_message_new());
    for (const std::string &t : texts)
        lo_message_add_string(m.get(), t.c_str());
    return serialise(m.get(), path);
}
