#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Text messages of cmd 57 and 58: lines of KEY=value. Read with the same rules as the interface's
// reader, so that both sides agree on what a message says: leading blanks skipped, the key ends at
// the first '=', blanks around key and value dropped, a '\r' before the '\n' is not part of the
// value, and a line without '=' or with a key or value of more than 63 bytes is skipped.

constexpr size_t SIM_KV_MAX = 63;

using sim_kv_list = std::vector<std::pair<std::string, std::string>>;

// Parses text (stops at a NUL or after n bytes). Returns the pairs in order.
sim_kv_list sim_kv_parse(const char *text, size_t n);

// The value of the first pair with that key, or nullptr.
const std::string *sim_kv_find(const sim_kv_list &list, const char *key);
