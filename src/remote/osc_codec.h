#pragma once
// OSC packets in and out, on liblo's message codec: a datagram becomes the messages it carries
// (bundles opened, nested at most OSC_BUNDLE_DEPTH deep) with their arguments as remote_args, and a
// value becomes a reply datagram.
#include "remote/remote_value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int OSC_BUNDLE_DEPTH = 4;
constexpr int OSC_ARGS_MAX = 8; // arguments beyond these are not looked at

struct osc_message_in {
    const char *path = nullptr;
    remote_arg args[OSC_ARGS_MAX];
    int argc = 0;
    bool bad_type = false; // an argument of a type no address takes (blob, MIDI, ...)
};

// Calls on_message for every message of the packet, in order. Returns the number of packets or
// elements that could not be decoded (0 for a clean packet); the decodable messages before and
// after a broken element are still delivered.
int osc_decode(const uint8_t *data, size_t size,
               const std::function<void(const osc_message_in &)> &on_message, std::string *error);

// A message of one value (int32 when integral, float32 otherwise, or a string) to path.
std::vector<uint8_t> osc_encode_value(const char *path, const remote_value &v);
// A message of strings (for errors and lists).
std::vector<uint8_t> osc_encode_strings(const char *path, const std::vector<std::string> &texts);
