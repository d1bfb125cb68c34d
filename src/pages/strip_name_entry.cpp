#include "pages/strip_name_entry.h"

#include "model/names.h"
#include "model/strip.h"
#include "values/names.h"
#include "widgets/text_entry.h"

#include <cstdint>

using namespace lvq;

namespace {

// Typed names use ids above the parameter words: the first one plus the strip's number.
constexpr uint16_t NAME_ENTRY_ID = TEXT_ENTRY_LAST_PARAM_ID + 1;

// One typed entry is open at a time, so one page waits for its result.
strip_renamed_fn g_renamed = nullptr;

void name_typed(Obj *, uint16_t id, uint8_t, void *, const char *text) {
    strip_ref s{};
    if (id < NAME_ENTRY_ID || !strip_of_number(id - NAME_ENTRY_ID, &s)) return;
    const int slot = name_slot(s.group, s.index);
    if (text && text[0])
        strip_name_set(slot, text);
    else
        strip_name_set(slot, channel_name(s.group, s.index).c_str());
    // The store keeps at most 31 bytes; the button shows what the mixer will hold.
    if (g_renamed) g_renamed(s.group, s.index, strip_names[slot]);
}

} // namespace

std::string strip_shown_name(int group, int index) {
    const char *user = strip_names[name_slot(group, index)];
    if (user[0]) return user;
    return channel_name(group, index).c_str();
}

void strip_name_entry_open(Obj *name_button, int group, int index, strip_renamed_fn renamed) {
    const int number = strip_number(group, index);
    if (!name_button || number < 0) return;
    g_renamed = renamed;
    const std::string current = strip_shown_name(group, index);
    text_entry_open(name_typed, nullptr, name_button, static_cast<uint16_t>(NAME_ENTRY_ID + number),
                    static_cast<int16_t>(TEXT_ENTRY_ALLOW_EMPTY | TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS), nullptr,
                    current.c_str());
}
