/*
 * Controls a media player through command frames and follows it through status frames. Player
 * status updates g_media and raises change events, while item chunks are just gathered in a byte
 * ring. media_tick later cuts checksummed packets out of that ring and feeds them to the scanner,
 * which walks the folders depth first, asking for one item at a time and keeping nodes for folders
 * but not for files. All of this shares g_media without locking, so calls belong on one thread,
 * and media_init comes first because it sets up the ring and the engine slots.
 */
#include "model/media_client.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "link/frame.h"
#include "model/app_state.h"
#include "model/engine_slots.h"
#include "model/param.h"
#include "platform/byte_order.h"
#include "platform/tick.h"
#include "platform/utf8.h"

namespace {

constexpr uint32_t SILENCE_MS = 4000;
constexpr uint32_t COMMAND_PAUSE_MS = 2000;
constexpr uint32_t RETRY_MS = 2000;
constexpr int RETRY_LIMIT = 9; // more retries than this end the scan
constexpr uint32_t EMPTY_FOLDER_WAIT_MS = 100;
constexpr size_t CHUNK_MAX = 10; // the bytes a 17-byte status frame can carry after its length byte
// Leaves the last two bytes of a zeroed name field untouched, which terminates an 8-bit name as
// well as a UTF-16 one.
constexpr size_t NAME_COPY_MAX = MEDIA_NAME_SIZE - 2;

struct media_item {
    uint8_t type;
    uint16_t index;
    uint8_t flags;
    uint32_t id;
    char name[MEDIA_NAME_SIZE];
};

struct media_state_rec {
    uint8_t device_state;
    uint8_t source;
    uint8_t player_state;
    bool bt_connected;
    bool bt_playing;
    bool udisk_present;
    bool usbaudio_present;
    uint32_t last_status_ms;
    // While set, media_tick returns before the retry check and the ring, until COMMAND_PAUSE_MS
    // have passed.
    bool command_pause;
    uint32_t command_pause_ms;

    // An item packet can span several status frames, so its chunks wait here until the whole
    // packet has arrived.
    byte_ring ring;
    uint8_t ring_storage[MEDIA_RING_SIZE];

    bool scanning;
    media_tree_node *root;
    media_tree_node *current;
    // Tail of current's child list, so a new folder is appended in listing order without walking
    // the list; null until the first one is added.
    media_tree_node *last_child;
    media_scan_state scan_state;
    bool first_file;
    uint32_t wait_start_ms;
    int wait_countdown;
    uint32_t last_request_ms;
    uint16_t last_index; // the index the last query asked after
    int retries;
    int song_count;
    int live_nodes;
    unsigned scan_serial; // changes whenever a scan ends, so a handler that stops it is noticed

    media_events events;
};

media_state_rec g_media;

} // namespace

// ---------------------------------------------------------------------------------------------
// Logging

static void media_vprint(const char *format, va_list ap) {
    // Longer text is cut to 511 characters. The length is measured again below because n counts
    // the uncut text.
    char line[512];
    int n = vsnprintf(line, sizeof line, format, ap);
    if (n < 0) return;
    size_t len = strnlen(line, sizeof line);
    fputs(line, stdout);
    if (len == 0 || line[len - 1] != '\n') fputc('\n', stdout);
    fflush(stdout);
}

void media_log(int level, const char *format, ...) {
    // A message prints only when media_log_level is strictly above its level; an equal setting
    // suppresses it.
    if (media_log_level <= level) return;
    va_list ap;
    va_start(ap, format);
    media_vprint(format, ap);
    va_end(ap);
}

void media_print(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    media_vprint(format, ap);
    va_end(ap);
}

// The player is free when the claim word is zero or the first owner word has its top bit clear.
// Otherwise all four owner words must equal this side's own, the first one compared without the
// top bit: owner 0x8123 matches own 0x0123.
bool media_player_available() {
    if (param_get(MEDIA_CLAIM_WORD) == 0) return true;
    const uint16_t owner = param_get(MEDIA_OWNER_WORDS);
    if ((owner & 0x8000) == 0) return true;
    if ((owner & 0x7FFF) != (param_get(MEDIA_OWN_WORDS) & 0x7FFF)) return false;
    for (ParamId k = 1; k < 4; ++k)
        if (param_get(static_cast<ParamId>(MEDIA_OWNER_WORDS + k)) !=
            param_get(static_cast<ParamId>(MEDIA_OWN_WORDS + k)))
            return false;
    return true;
}

// The source byte is the index, so the order of the entries matters; bytes from 11 up read
// "unknown".
const char *media_source_name(uint8_t source) {
    static const char *const names[] = {"none",
                                        "sd card",
                                        "u-disk",
                                        "fm",
                                        "linein",
                                        "unknown",
                                        "bluetooth",
                                        "linein to u-disk",
                                        "linein to sd card",
                                        "usb audio",
                                        "spdif"};
    return source < sizeof names / sizeof names[0] ? names[source] : "unknown";
}

const char *media_format_name(uint8_t format) {
    static const char *const names[] = {"", "MP3", "WAV", "WMA", "APE", "FLAC"};
    return format < sizeof names / sizeof names[0] ? names[format] : "";
}

// ---------------------------------------------------------------------------------------------
// Frames out

void media_send(const uint8_t *payload, size_t length) {
    uint8_t frame[FRAME_BUF_SIZE];
    size_t n = frame_build(frame, sizeof frame, CMD_MEDIA_COMMAND, payload, length);
    // A zero length means no frame was built, so nothing is sent.
    if (n) frame_send(frame, n);
}

// Writes one three-byte instruction, the argument low byte first and then the opcode: argument
// 0x0102 becomes 02 01 op. The returned size lets callers chain several instructions in one
// payload.
static size_t put_instruction(uint8_t *p, uint16_t arg, uint8_t op) {
    le16_put(p, arg);
    p[2] = op;
    return 3;
}

// Sends a single instruction and starts the command pause, so for COMMAND_PAUSE_MS media_tick
// sends no scan request and leaves the ring unread.
static void user_command(uint16_t arg, uint8_t op) {
    uint8_t payload[3];
    put_instruction(payload, arg, op);
    media_send(payload, sizeof payload);
    g_media.command_pause = true;
    g_media.command_pause_ms = tick_get();
}

// The 32-bit id does not fit one argument, so it travels in two halves ahead of the action: id
// 0x00012345 puts 0x0001 in REG1 and 0x2345 in REG2. All three instructions share one frame.
static void send_item_action(uint32_t id, uint16_t action) {
    uint8_t payload[9];
    size_t n = put_instruction(payload, static_cast<uint16_t>(id >> 16), MEDIA_OP_REG1);
    n += put_instruction(payload + n, static_cast<uint16_t>(id & 0xFFFF), MEDIA_OP_REG2);
    n += put_instruction(payload + n, action, MEDIA_OP_ITEM_ACTION);
    media_send(payload, n);
}

void media_select_udisk() {
    user_command(0, MEDIA_OP_UDISK);
}
void media_select_recorder() {
    user_command(0, MEDIA_OP_RECORDER);
}
void media_select_bluetooth() {
    user_command(0, MEDIA_OP_BLUETOOTH);
}
void media_select_usbaudio() {
    user_command(0, MEDIA_OP_USBAUDIO);
}
void media_select_digital(int input) {
    // Inputs 0 to 2 go out as 1 to 3; any other value sends nothing and starts no pause.
    if (input < 0 || input > 2) return;
    user_command(static_cast<uint16_t>(input + 1), MEDIA_OP_DIGITAL);
}
void media_play() {
    user_command(0, MEDIA_OP_PLAY);
}
void media_pause() {
    user_command(0, MEDIA_OP_PAUSE);
}
void media_toggle() {
    user_command(0, MEDIA_OP_TOGGLE);
}
void media_prev() {
    user_command(0, MEDIA_OP_PREV);
}
void media_next() {
    user_command(0, MEDIA_OP_NEXT);
}
void media_repeat() {
    user_command(0, MEDIA_OP_REPEAT);
}
void media_record() {
    user_command(0, MEDIA_OP_RECORD);
}

// Needs three instructions, so it bypasses user_command and has to start the command pause itself.
void media_play_item(uint32_t id) {
    send_item_action(id, MEDIA_ITEM_PLAY);
    g_media.command_pause = true;
    g_media.command_pause_ms = tick_get();
}

// Notes the send time from which media_tick measures RETRY_MS. Unlike a user command it starts no
// pause, which would hold back the scanner's own answers.
static void scanner_open_folder(const media_tree_node *node) {
    g_media.last_request_ms = tick_get();
    send_item_action(node->id, MEDIA_ITEM_OPEN_FOLDER);
}

// Remembers the index so that a retry repeats exactly the same question.
static void scanner_query_after(uint16_t index) {
    g_media.last_index = index;
    g_media.last_request_ms = tick_get();
    media_log(MEDIA_LOG_INFO, "[INFO] query item: %d\n", index);
    uint8_t payload[6];
    size_t n = put_instruction(payload, index, MEDIA_OP_REG1);
    n += put_instruction(payload + n, MEDIA_ITEM_QUERY_NEXT, MEDIA_OP_ITEM_ACTION);
    media_send(payload, n);
}

// ---------------------------------------------------------------------------------------------
// Tree

static media_tree_node *node_create(media_tree_node *parent, uint32_t id, uint16_t index, const char *name) {
    // The limit, which counts the root too, bounds the memory a large disk can claim. Callers
    // handle null the same way for the limit and for a failed malloc.
    if (g_media.live_nodes >= MEDIA_TREE_MAX_NODES) return nullptr;
    size_t len = strnlen(name, MEDIA_NAME_SIZE - 1);
    // Node and name share one block, with the name right behind the node, so a single free
    // releases both.
    void *mem = malloc(sizeof(media_tree_node) + len + 1);
    if (!mem) return nullptr;
    auto *node = new (mem) media_tree_node{parent, nullptr, nullptr, id, index, nullptr};
    node->name = reinterpret_cast<char *>(node + 1);
    memcpy(node->name, name, len);
    node->name[len] = '\0';
    ++g_media.live_nodes;
    return node;
}

// Releases this node alone and leaves the links of its neighbours as they are; the caller unlinks
// it or is discarding the whole tree.
static void node_free(media_tree_node *node) {
    free(node);
    --g_media.live_nodes;
}

// Iterative: a hostile disk may nest folders deeper than the stack would allow.
static void tree_free(media_tree_node *root) {
    std::vector<media_tree_node *> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        media_tree_node *node = stack.back();
        stack.pop_back();
        // Both links are read before node_free, since they vanish with the node.
        if (node->first_child) stack.push_back(node->first_child);
        if (node->next_sibling) stack.push_back(node->next_sibling);
        node_free(node);
    }
}

// Ends a scan for whatever reason. All scan state is cleared before on_scan_finished runs, so the
// handler may start a new scan at once. When no scan was running the event is not raised, but the
// ring is still emptied and the serial still moves on. song_count is kept for later queries.
static void scan_end(int reason) {
    const bool was_scanning = g_media.scanning;
    tree_free(g_media.root);
    g_media.root = g_media.current = g_media.last_child = nullptr;
    g_media.scanning = false;
    g_media.scan_state = SCAN_IDLE;
    ++g_media.scan_serial;
    ring_consume(&g_media.ring, ring_count(&g_media.ring));
    media_log(MEDIA_LOG_INFO, "[INFO] finished!");
    media_log(MEDIA_LOG_INFO, "[INFO] memory leak count: %d\n", g_media.live_nodes);
    media_log(MEDIA_LOG_INFO, "[INFO] song count: %d\n", g_media.song_count);
    if (was_scanning && g_media.events.on_scan_finished)
        g_media.events.on_scan_finished(g_media.song_count, reason);
}

// Makes node the folder being listed. SCAN_ENTER marks that its first item is still due, and
// last_child is reset because none of its subfolders is known yet.
static void scanner_descend(media_tree_node *node) {
    g_media.scan_state = SCAN_ENTER;
    g_media.current = node;
    media_log(MEDIA_LOG_INFO, "[INFO] enter folder: %s\n", node->name);
    g_media.last_child = nullptr;
    scanner_open_folder(node);
}

// Called when the current folder and everything below it is done; frees it and goes on to the next
// sibling, climbing while there is none. With ROOT holding A and B, and A holding C, leaving C
// frees C and then A and enters B; leaving B climbs to ROOT, which has no parent, so the scan is
// complete. The finished node is its parent's first child at each step, because earlier siblings
// were unlinked before.
static void scanner_leave_folder() {
    media_tree_node *node = g_media.current;
    while (!node->next_sibling) {
        media_tree_node *parent = node->parent;
        if (!parent) {
            scan_end(MEDIA_SCAN_END_COMPLETE);
            return;
        }
        media_log(MEDIA_LOG_INFO, "[INFO] exit folder: %s\n", node->name);
        node_free(node);
        // The last child has just been freed; a stale link here would make tree_free release it a
        // second time.
        parent->first_child = nullptr;
        node = parent;
    }
    media_tree_node *sibling = node->next_sibling;
    media_log(MEDIA_LOG_INFO, "[INFO] exit folder: %s\n", node->name);
    // Unlinks the finished folder before it is freed, keeping the next one to visit at the head of
    // the list.
    node->parent->first_child = sibling;
    node_free(node);
    scanner_descend(sibling);
}

// Descends into the current folder's first child; there is always one after a folder was added.
static void scanner_descend_first_child() {
    if (!g_media.current->first_child) {
        media_log(MEDIA_LOG_INFO, "[INFO] bug!");
        return;
    }
    scanner_descend(g_media.current->first_child);
}

// Reports a file; false when a handler ended the scan meanwhile.
static bool scanner_report_file(const media_item &item) {
    ++g_media.song_count;
    // The scanning flag alone is not enough: a handler that stops the scan and starts another
    // leaves it true, but the serial has changed by then.
    const unsigned serial = g_media.scan_serial;
    const bool first = g_media.first_file;
    g_media.first_file = false;
    if (g_media.events.on_item_found)
        g_media.events.on_item_found(g_media.current, item.name, item.id, item.index, first);
    return g_media.scanning && serial == g_media.scan_serial;
}

// Returns false after a failed allocation, when scan_end has already freed the tree; callers must
// return at once without touching current.
static bool scanner_add_folder(const media_item &item, bool first) {
    media_tree_node *node = node_create(g_media.current, item.id, item.index, item.name);
    if (!node) {
        media_log(MEDIA_LOG_ERROR, "[ERROR] alloc node fail!");
        scan_end(MEDIA_SCAN_END_NO_MEMORY);
        return false;
    }
    if (first || !g_media.last_child) {
        // In SCAN_ENTER the folder had no children; in SCAN_NEXT none was added yet.
        node->next_sibling = g_media.current->first_child;
        g_media.current->first_child = node;
    } else {
        g_media.last_child->next_sibling = node;
    }
    g_media.last_child = node;
    media_log(MEDIA_LOG_INFO, first ? "[INFO] got first folder: %s\n" : "[INFO] got next folder: %s\n",
              item.name);
    return true;
}

// Advances the scan by one item. item may be null only in SCAN_WAIT, where the timeout in
// process_packets calls it; the listing states read it without a check.
static void scanner_step(const media_item *item) {
    const bool last = item && (item->flags & MEDIA_ITEM_FLAG_LAST);
    const bool is_file = item && (item->flags & MEDIA_ITEM_FLAG_FILE);
    switch (g_media.scan_state) {
    case SCAN_ENTER:
        // An empty folder is not left right away: SCAN_WAIT holds it for a while, and
        // process_packets decides when to move on.
        if (item->type == MEDIA_ITEM_TYPE_EMPTY_FOLDER) {
            g_media.wait_start_ms = tick_get();
            g_media.wait_countdown = 1;
            g_media.scan_state = SCAN_WAIT;
            return;
        }
        // Set again for each folder with items, so the "first" flag given to on_item_found marks
        // the first file of a folder, even when subfolders were listed ahead of it.
        g_media.first_file = true;
        if (!is_file) {
            if (!scanner_add_folder(*item, true)) return;
            // Subfolders are entered only once the whole listing is in, so after the last item the
            // descent starts and otherwise the next item is asked for.
            if (last) {
                scanner_descend_first_child();
            } else {
                g_media.scan_state = SCAN_NEXT;
                scanner_query_after(item->index);
            }
            return;
        }
        media_log(MEDIA_LOG_INFO, "[INFO] got first file: %s\n", item->name);
        if (!scanner_report_file(*item)) return;
        if (!last) {
            g_media.scan_state = SCAN_NEXT;
            scanner_query_after(item->index);
        } else {
            scanner_leave_folder();
        }
        return;
    case SCAN_NEXT:
        // "No items" while listing: the folder ended without a last-item flag.
        if (item->type == MEDIA_ITEM_TYPE_EMPTY_FOLDER) {
            if (g_media.current->first_child)
                scanner_descend_first_child();
            else
                scanner_leave_folder();
            return;
        }
        if (!is_file) {
            if (!scanner_add_folder(*item, false)) return;
            if (!last)
                scanner_query_after(item->index);
            else
                scanner_descend_first_child();
            return;
        }
        media_log(MEDIA_LOG_INFO, "[INFO] got next file: %s\n", item->name);
        if (!scanner_report_file(*item)) return;
        // With the listing complete, the subfolders collected on the way are visited next; a
        // folder that has none is finished.
        if (!last)
            scanner_query_after(item->index);
        else if (g_media.current->first_child)
            scanner_descend_first_child();
        else
            scanner_leave_folder();
        return;
    case SCAN_WAIT:
        // The wait is over, either by time or through a further packet, whose content is not
        // looked at.
        scanner_leave_folder();
        return;
    case SCAN_IDLE:
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Item stream

static void decode_item(const uint8_t *pkt, size_t total, media_item *item) {
    // Reads a packet of at least 13 bytes: type at 3, big-endian index at 4, flags at 6,
    // big-endian id at 8, and the name from 12 up to the checksum.
    item->type = pkt[3];
    item->index = be16_get(pkt + 4);
    item->flags = pkt[6];
    item->id = be32_get(pkt + 8);
    // Zero-filled, so a name shorter than the field is already terminated.
    uint8_t field[MEDIA_NAME_SIZE] = {};
    // take_packet drops totals under 13, so this cannot wrap below zero; a total of 20 leaves 7
    // name bytes, 12 to 18, with the checksum at 19.
    size_t name_len = total - 13; // bytes 12 .. total - 2
    memcpy(field, pkt + 12, name_len < NAME_COPY_MAX ? name_len : NAME_COPY_MAX);
    if (item->flags & MEDIA_ITEM_FLAG_UTF16) {
        utf16le_to_utf8(field, sizeof field, item->name, sizeof item->name);
    } else {
        memcpy(item->name, field, sizeof field);
        item->name[MEDIA_NAME_SIZE - 1] = '\0';
    }
}

enum take_result { TAKE_NONE, TAKE_PACKET, TAKE_STOP };

// Finds the next valid packet in the ring. TAKE_NONE: the ring ran empty; TAKE_STOP: wait for
// more bytes (or an over-long packet was dropped).
static take_result take_packet(media_item *item) {
    byte_ring *ring = &g_media.ring;
    uint8_t pkt[MEDIA_PACKET_MAX];
    while (ring_count(ring) > 0) {
        uint8_t b = 0;
        ring_peek(ring, 0, &b);
        // Bytes that do not start a packet are dropped one at a time until the next 0xAA, which
        // brings the stream back in step.
        if (b != 0xAA) {
            ring_consume(ring, 1);
            continue;
        }
        if (ring_count(ring) < 4) return TAKE_STOP;
        uint8_t length[2] = {0, 0};
        ring_peek(ring, 1, &length[0]);
        ring_peek(ring, 2, &length[1]);
        // The length field counts the bytes after itself, including the checksum, so the start
        // byte and the field add 3: length bytes 00 11 give 17 + 3 = 20.
        const size_t total = size_t(be16_get(length)) + 3;
        if (ring_count(ring) < total) return TAKE_STOP;
        if (total > MEDIA_PACKET_MAX) {
            ring_consume(ring, total);
            return TAKE_STOP;
        }
        ring_copy(ring, 0, total, pkt);
        uint8_t sum = 0;
        // The checksum is the sum of all bytes before it, modulo 256.
        for (size_t i = 0; i + 1 < total; ++i)
            sum = static_cast<uint8_t>(sum + pkt[i]);
        if (sum != pkt[total - 1]) {
            // Only the start byte is dropped, because this 0xAA may have been data and a real
            // packet may begin within the bytes that follow.
            ring_consume(ring, 1);
            continue;
        }
        ring_consume(ring, total);
        // Shorter than the fixed fields: not an item, whatever its checksum says.
        if (total < 13) continue;
        decode_item(pkt, total, item);
        return TAKE_PACKET;
    }
    return TAKE_NONE;
}

static void process_packets(uint32_t now) {
    // Handles at most one packet per call; further packets stay in the ring for later passes.
    media_item item;
    switch (take_packet(&item)) {
    case TAKE_STOP:
        return;
    case TAKE_PACKET:
        // The playing-file answer is reported with or without a scan and does not advance the
        // scanner; other items matter only during one.
        if (item.type == MEDIA_ITEM_TYPE_PLAYING) {
            media_log(MEDIA_LOG_INFO, "[INFO] got playing file: %s\n", item.name);
            if (g_media.events.on_playing_file)
                g_media.events.on_playing_file(item.name, item.id, item.index);
            return;
        }
        if (!g_media.scanning) return;
        // An item proves the player is answering, so the retry count covers consecutive silent
        // requests only.
        g_media.retries = 0;
        // The first packet within the wait after an empty folder is swallowed and uses up the
        // countdown; a later one ends the wait through scanner_step.
        if (g_media.scan_state == SCAN_WAIT && now - g_media.wait_start_ms <= EMPTY_FOLDER_WAIT_MS &&
            g_media.wait_countdown != 0) {
            --g_media.wait_countdown;
            return;
        }
        scanner_step(&item);
        return;
    case TAKE_NONE:
        break;
    }
    if (!g_media.scanning) return;
    // Leaving needs both more than 100 ms and a countdown of zero. If the first empty pass comes
    // 150 ms after the folder was found empty, it just lowers the countdown from 1 to 0, and the
    // next empty pass leaves the folder.
    if (g_media.scan_state == SCAN_WAIT && now - g_media.wait_start_ms > EMPTY_FOLDER_WAIT_MS &&
        g_media.wait_countdown == 0)
        scanner_step(nullptr);
    else if (g_media.wait_countdown != 0)
        --g_media.wait_countdown;
}

// ---------------------------------------------------------------------------------------------
// Status frames and the periodic work

static void raise_silence() {
    // Each value is reset before its event is raised, so the handler sees the new state, and the
    // repeated calls during a long silence find nothing left to report.
    media_events &ev = g_media.events;
    if (g_media.player_state != MEDIA_PLAYER_IDLE) {
        g_media.player_state = MEDIA_PLAYER_IDLE;
        if (ev.on_player_state_changed) ev.on_player_state_changed(MEDIA_PLAYER_IDLE);
    }
    if (g_media.source != MEDIA_SOURCE_NONE) {
        g_media.source = MEDIA_SOURCE_NONE;
        if (ev.on_source_changed) ev.on_source_changed(MEDIA_SOURCE_NONE);
    }
    if (g_media.bt_connected || g_media.bt_playing) {
        g_media.bt_connected = g_media.bt_playing = false;
        if (ev.on_bluetooth_changed) ev.on_bluetooth_changed(false, false);
    }
    if (g_media.udisk_present && g_media.device_state != 0) {
        g_media.udisk_present = false;
        g_media.device_state = 0;
        if (ev.on_udisk_pulled) ev.on_udisk_pulled();
    } else if (g_media.usbaudio_present && g_media.device_state != 0) {
        g_media.usbaudio_present = false;
        g_media.device_state = 0;
        if (ev.on_usbaudio_pulled) ev.on_usbaudio_pulled();
    }
}

void media_tick() {
    const uint32_t now = tick_get();
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps around.
    if (now - g_media.last_status_ms > SILENCE_MS) raise_silence();

    // On the pass that ends a pause the retry check is skipped, so answers gathered in the ring
    // meanwhile are read before a request is repeated.
    bool pause_was_pending = false;
    if (g_media.command_pause) {
        if (now - g_media.command_pause_ms < COMMAND_PAUSE_MS) return;
        g_media.command_pause = false;
        pause_was_pending = true;
    }

    if (!pause_was_pending && g_media.scanning) {
        // Items reset the count, so the scan is given up only after ten repeats in a row without
        // one.
        if (g_media.retries > RETRY_LIMIT) {
            scan_end(MEDIA_SCAN_END_NO_ANSWER);
            return;
        }
        if (now - g_media.last_request_ms > RETRY_MS) {
            // Just these two states have a request outstanding; SCAN_WAIT has nothing to repeat.
            if (g_media.scan_state == SCAN_NEXT) {
                ++g_media.retries;
                media_log(MEDIA_LOG_INFO, "[INFO] #### retry read item ####");
                scanner_query_after(g_media.last_index);
            } else if (g_media.scan_state == SCAN_ENTER) {
                ++g_media.retries;
                media_log(MEDIA_LOG_INFO, "[INFO] #### retry enter folder ####");
                scanner_open_folder(g_media.current);
            }
        }
    }

    process_packets(now);
}

uint32_t media_next_due_ms(uint32_t limit) {
    uint32_t wait = limit;
    // Scan steps, the end of a pause and leftover ring bytes all depend on media_tick being
    // called, so any of them shortens the wait.
    if (g_media.scanning || g_media.command_pause || ring_count(&g_media.ring) > 0)
        wait = std::min(wait, MEDIA_PASS_MS);
    // the silence check fires once more than SILENCE_MS have passed since the last status
    const uint32_t quiet = tick_get() - g_media.last_status_ms;
    // The extra 1 matches the strict comparison in media_tick: 1000 ms after the last status the
    // wait is at most 3001 ms. Once the silence has been reached it no longer limits the wait.
    if (quiet <= SILENCE_MS) wait = std::min(wait, SILENCE_MS + 1 - quiet);
    return wait;
}

static void on_player_status(const uint8_t *f) {
    media_events &ev = g_media.events;
    const uint8_t device = f[3], source = f[4], player = f[5];
    // The u-disk is checked before USB audio, so changing from u-disk to USB audio raises pulled
    // and then plugged, while the opposite change raises plugged first.
    if (device != g_media.device_state) {
        g_media.device_state = device;
        if (!g_media.udisk_present && device == MEDIA_DEVICE_UDISK) {
            g_media.udisk_present = true;
            media_log(MEDIA_LOG_INFO, "[INFO] u-disk plugged!");
            if (ev.on_udisk_plugged) ev.on_udisk_plugged();
        } else if (g_media.udisk_present && device != MEDIA_DEVICE_UDISK) {
            g_media.udisk_present = false;
            media_log(MEDIA_LOG_INFO, "[INFO] u-disk pulled!");
            if (ev.on_udisk_pulled) ev.on_udisk_pulled();
        }
        if (!g_media.usbaudio_present && device == MEDIA_DEVICE_USBAUDIO) {
            g_media.usbaudio_present = true;
            media_log(MEDIA_LOG_INFO, "[INFO] usb audio plugged!");
            if (ev.on_usbaudio_plugged) ev.on_usbaudio_plugged();
        } else if (g_media.usbaudio_present && device != MEDIA_DEVICE_USBAUDIO) {
            g_media.usbaudio_present = false;
            media_log(MEDIA_LOG_INFO, "[INFO] usb audio pulled!");
            if (ev.on_usbaudio_pulled) ev.on_usbaudio_pulled();
        }
    }
    if (source != g_media.source) {
        g_media.source = source;
        if (ev.on_source_changed) ev.on_source_changed(source);
    }
    // Bytes 13 and 14 carry the Bluetooth flags, where zero means yes, only while Bluetooth is the
    // source; for the u-disk and recorder sources the same bytes hold play status.
    const bool connected = source == MEDIA_SOURCE_BLUETOOTH && f[13] == 0;
    const bool playing = connected && f[14] == 0;
    if (connected != g_media.bt_connected || playing != g_media.bt_playing) {
        g_media.bt_connected = connected;
        g_media.bt_playing = playing;
        if (ev.on_bluetooth_changed) ev.on_bluetooth_changed(connected, playing);
    }
    if (player != g_media.player_state) {
        g_media.player_state = player;
        if (ev.on_player_state_changed) ev.on_player_state_changed(player);
    }
    // Byte 14 packs two values: 0x38 passes 3 from the high half and true because the low half is
    // 8.
    if ((source == MEDIA_SOURCE_UDISK || source == MEDIA_SOURCE_RECORDER) && ev.on_play_status)
        ev.on_play_status(le16_get(f + 8), le16_get(f + 10), f[12], f[13], static_cast<uint8_t>(f[14] >> 4),
                          (f[14] & 0x0F) == 8);
    // Raised for every player status, changed or not. The pointer leads into the caller's frame,
    // so a handler copies what it wants to keep.
    if (ev.on_status) ev.on_status(f + 3);
}

void media_on_status_frame(const uint8_t *frame, size_t total_length) {
    if (!frame || total_length != MEDIA_STATUS_FRAME_SIZE) return;
    // Any frame of the right size restarts the silence clock, whatever its kind.
    g_media.last_status_ms = tick_get();
    // This byte selects the layout: 0x82 is an item chunk, 0x80 a play position, and other values
    // with the top bit set are ignored. With the top bit clear it is itself the device state that
    // on_player_status reads.
    const uint8_t kind = frame[3];
    if (kind == 0x82) {
        const size_t n = frame[4];
        // A length beyond what the frame holds is a damaged chunk: none of it is trusted.
        if (n >= 1 && n <= CHUNK_MAX) ring_write(&g_media.ring, frame + 5, n);
        return;
    }
    if (kind == 0x80) {
        if (g_media.events.on_position)
            g_media.events.on_position(frame[4], frame[5], frame[6], be32_get(frame + 7),
                                       be32_get(frame + 11));
        return;
    }
    if (kind & 0x80) return;
    on_player_status(frame);
}

// ---------------------------------------------------------------------------------------------
// Life cycle and queries

void media_init() {
    // The old tree is freed before the memset wipes its pointers. The memset also drops the event
    // handlers, so media_set_events has to follow this call.
    tree_free(g_media.root);
    // The serial is carried over and raised, so a file handler that calls media_init is noticed by
    // scanner_report_file.
    const unsigned serial = g_media.scan_serial;
    memset(static_cast<void *>(&g_media), 0, sizeof g_media);
    g_media.scan_serial = serial + 1;
    ring_init(&g_media.ring, g_media.ring_storage, MEDIA_RING_SIZE, false);
    engine_slots.media_on_status_frame = media_on_status_frame;
    engine_slots.media_tick = media_tick;
}

void media_set_events(const media_events *events) {
    // Null removes every handler.
    if (events)
        g_media.events = *events;
    else
        g_media.events = media_events{};
}

void media_scan_start() {
    if (g_media.scanning) {
        media_log(MEDIA_LOG_WARNING, "[WARNING] scanner is working!");
        return;
    }
    // The root is a made-up folder with id 0, opened like any other; having no parent is what ends
    // the climb in scanner_leave_folder.
    media_tree_node *root = node_create(nullptr, 0, 0, "ROOT");
    if (!root) {
        media_log(MEDIA_LOG_ERROR, "[ERROR] alloc node fail!");
        return;
    }
    g_media.root = g_media.current = root;
    g_media.last_child = nullptr;
    g_media.scanning = true;
    g_media.scan_state = SCAN_ENTER;
    g_media.first_file = true;
    g_media.song_count = 0;
    g_media.retries = 0;
    g_media.wait_countdown = 0;
    // A pause left from an earlier command would keep media_tick from reading the first answers.
    g_media.command_pause = false;
    // Restarts the silence clock, so a player that was quiet until now gets the full SILENCE_MS to
    // answer.
    g_media.last_status_ms = tick_get();
    media_log(MEDIA_LOG_INFO, "[INFO] enter folder: %s\n", root->name);
    scanner_open_folder(root);
}

// Also allowed while idle, where it raises no event, and from within an item handler, which
// scanner_report_file detects.
void media_scan_stop() {
    scan_end(MEDIA_SCAN_END_STOPPED);
}

bool media_scanning() {
    return g_media.scanning;
}
uint8_t media_source() {
    return g_media.source;
}
uint8_t media_player_state() {
    return g_media.player_state;
}
uint8_t media_device_state() {
    return g_media.device_state;
}
bool media_bt_connected() {
    return g_media.bt_connected;
}
bool media_bt_playing() {
    return g_media.bt_playing;
}
// Keeps the last scan's total after it ends; the next media_scan_start sets it to zero.
int media_song_count_found() {
    return g_media.song_count;
}
media_scan_state media_scan_state_get() {
    return g_media.scan_state;
}
// Includes the root, and returns to zero once a scan has ended.
int media_live_nodes() {
    return g_media.live_nodes;
}
size_t media_ring_count() {
    return ring_count(&g_media.ring);
}
