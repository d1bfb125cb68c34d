/*
 * Models a media player with a USB disk, recorder, Bluetooth, USB audio and digital inputs. A disk
 * is a flat vector of nodes linked by index; it is filled from a demo list, a generated library or
 * a real folder, and then indexed into a playing order. Commands change the player and append
 * listing packets to a reply, and the clock step moves the playing time on. Both leave flags
 * (status_due, playing_changed, disk_changed) beside the state. The packet builders at the end
 * turn that state into bytes without changing it.
 */
#include "sim_media.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/byte_order.h"
#include "platform/utf8.h"

namespace {

// The root is depth 0 and a sub-folder is taken while its depth is below 8, so seven levels lie
// under the root.
constexpr int MAX_DEPTH = 8;
// Counts the root and the folders too, and limits what read_dir takes in.
constexpr size_t MAX_NODES = 20000;
constexpr size_t MAX_CHILDREN = 65535; // the item index is 16 bits
// 5999 s, the longest time that reads as 99:59.
constexpr uint32_t MAX_DURATION_S = 99 * 60 + 59;

// Instruction opcodes of cmd 114.
enum : uint8_t {
    OP_PLAY = 0xA0,
    OP_PAUSE = 0xA1,
    OP_TOGGLE = 0xA2,
    OP_PREV = 0xA4,
    OP_NEXT = 0xA6,
    OP_UDISK = 0xA8,
    OP_REPEAT = 0xAA,
    OP_USBAUDIO = 0xB5,
    OP_DIGITAL = 0xC3,
    OP_BLUETOOTH = 0xC7,
    OP_RECORDER = 0xC8,
    OP_ACT = 0xD0,
    OP_REG1 = 0xD1,
    OP_REG2 = 0xD2,
    OP_RECORD = 0xE0,
};
// Values of the OP_ACT argument; what they act on comes from the peer's two registers.
enum : uint16_t { ACT_PLAY_ITEM = 1, ACT_OPEN_FOLDER = 2, ACT_NEXT_ITEM = 8 };

// UTF-8 to UTF-16 code units of the Basic Multilingual Plane; anything else becomes '?'. A
// malformed byte is one '?'; a four-byte lead takes up to four bytes with it, well-formed or not.
std::vector<uint16_t> utf16_units(const std::string &s) {
    std::vector<uint16_t> out;
    size_t i = 0;
    while (i < s.size()) {
        uint32_t cp = '?';
        size_t len;
        if ((static_cast<unsigned char>(s[i]) & 0xF8) == 0xF0) {
            len = std::min<size_t>(4, s.size() - i); // outside the BMP: no surrogate pairs on this link
        } else if ((len = utf8_decode(s.data() + i, s.size() - i, &cp)) == 0) {
            cp = '?';
            len = 1;
        }
        // A zero unit would end the name early, since the packet's name is zero-terminated.
        if (cp == 0) cp = '?';
        out.push_back(uint16_t(cp));
        i += len;
    }
    return out;
}

// A NUL counts as not ASCII, which sends the name through utf16_units, where it turns into '?'.
bool is_ascii(const std::string &s) {
    for (unsigned char c : s)
        if (c >= 0x80 || c == 0) return false;
    return true;
}

// Lists a folder's own files before going into its sub-folders, and this order is the song
// numbering. On the demo disk the two files in the root are songs 1 and 2, although the folders
// were added first.
void walk_songs(sim_disk *disk, int folder) {
    for (int c : disk->nodes[size_t(folder)].children)
        if (!disk->nodes[size_t(c)].dir) disk->songs.push_back(c);
    for (int c : disk->nodes[size_t(folder)].children)
        if (disk->nodes[size_t(c)].dir) walk_songs(disk, c);
}

// Leaves a lone root with index 0 and id 0. The song list and id map still describe the old tree
// until sim_disk_index runs.
void reset_tree(sim_disk *disk, const std::string &origin) {
    disk->origin = origin;
    disk->nodes.clear();
    disk->next_id = 1;
    sim_disk_node root{"ROOT", 0, -1, true, 0, 0, {}};
    disk->nodes.push_back(root);
}

// Fails only if the top folder cannot be opened. Sub-folders pass no reason pointer, so their
// errors stay silent.
bool read_dir(sim_disk *disk, int folder, const std::string &path, int depth, std::string *why) {
    DIR *d = opendir(path.c_str());
    if (!d) {
        if (why) *why = "cannot open folder " + path + ": " + strerror(errno);
        return depth > 0; // a sub-folder we cannot read is simply empty
    }
    struct entry {
        std::string name;
        bool dir;
        off_t size;
    };
    std::vector<entry> entries;
    while (dirent *e = readdir(d)) {
        // Also skips "." and "..", which would otherwise send the walk in circles or out of the
        // folder.
        if (e->d_name[0] == '.') continue;
        std::string full = path + "/" + e->d_name;
        struct stat st;
        // lstat does not follow symbolic links, so a link is neither folder nor regular file here
        // and is left out; a link back to a parent cannot cause a loop.
        if (lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth + 1 < MAX_DEPTH) entries.push_back({e->d_name, true, 0});
        } else if (S_ISREG(st.st_mode) && sim_media_format_of(e->d_name) != 0) {
            entries.push_back({e->d_name, false, st.st_size});
        }
    }
    // Closed before the recursion below, so that one directory handle is open at a time whatever
    // the depth.
    closedir(d);
    // readdir gives no fixed order. Sorting, folders first and then by name, makes item indexes
    // and song numbers repeatable.
    std::sort(entries.begin(), entries.end(), [](const entry &a, const entry &b) {
        if (a.dir != b.dir) return a.dir;
        return a.name < b.name;
    });
    if (entries.size() > MAX_CHILDREN) entries.resize(MAX_CHILDREN);
    for (const entry &e : entries) {
        // When the limit is hit in a sub-folder, the callers meet the same test on their next
        // entry and stop as well.
        if (disk->nodes.size() >= MAX_NODES) break;
        uint8_t fmt = e.dir ? 0 : sim_media_format_of(e.name);
        // A rough playing time from the size, at a typical bit rate per format.
        static const uint32_t bytes_per_s[6] = {1, 16000, 176400, 16000, 88200, 88200};
        // An MP3 of 4,800,000 bytes gives 4,800,000 / 16,000 = 300 s. The clamp below lifts tiny
        // files to 5 s, so that no scanned song has a length of zero.
        uint32_t dur = e.dir ? 0 : uint32_t(e.size / bytes_per_s[fmt]);
        dur = std::clamp<uint32_t>(dur, 5, MAX_DURATION_S);
        int node = sim_disk_add(disk, folder, e.name, e.dir, dur, fmt);
        if (e.dir) read_dir(disk, node, path + "/" + e.name, depth + 1, nullptr);
    }
    return true;
}

// Zero-based place in the playing order, or -1 when no song is loaded or the node is not in the
// index.
int song_position(const sim_media *m) {
    if (m->song < 0 || size_t(m->song) >= m->disk.song_pos.size()) return -1;
    return m->disk.song_pos[size_t(m->song)];
}

// Leaves udisk_state alone: a song change while playing goes on playing, and one while paused
// stays paused. Callers that want another state set it afterwards.
void load_song(sim_media *m, int node) {
    m->song = node;
    m->elapsed_ms = 0;
    m->playing_changed = true;
    m->status_due = true;
}

void step_song(sim_media *m, int delta) {
    const std::vector<int> &songs = m->disk.songs;
    if (!m->disk_present || songs.empty()) return;
    int pos = song_position(m);
    int n = int(songs.size());
    // The remainder of a negative number is negative in C++, hence the added n: with 11 songs,
    // going back from position 0 gives (-1 + 11) % 11 = 10, the last song. Without a known
    // position the first song is taken.
    pos = pos < 0 ? 0 : ((pos + delta) % n + n) % n;
    load_song(m, songs[size_t(pos)]);
}

void select_source(sim_media *m, uint8_t source) {
    // Leaving the disk pauses it; song and elapsed time are kept, so a later play goes on from
    // there.
    if (m->source == MEDIA_SRC_UDISK && source != MEDIA_SRC_UDISK && m->udisk_state == MEDIA_PLAYING)
        m->udisk_state = MEDIA_LOADED;
    // A take cut off this way is dropped without adding a file, unlike in finish_recording.
    if (m->recording && source != MEDIA_SRC_RECORDER) m->recording = false;
    m->source = source;
    // The first song is loaded only if none is; coming back to the disk keeps the earlier one.
    if (source == MEDIA_SRC_UDISK && m->disk_present && m->song < 0 && !m->disk.songs.empty()) {
        load_song(m, m->disk.songs[0]);
        m->udisk_state = MEDIA_LOADED;
    }
    m->status_due = true;
}

// Acts on Bluetooth while connected and on a disk that has songs. Any other source stays as it is,
// but a status still becomes due.
void play(sim_media *m, bool on) {
    if (m->source == MEDIA_SRC_BLUETOOTH) {
        if (m->bt_connected) m->bt_playing = on;
    } else if (m->source == MEDIA_SRC_UDISK && m->disk_present && !m->disk.songs.empty()) {
        if (m->song < 0) load_song(m, m->disk.songs[0]);
        m->udisk_state = on ? MEDIA_PLAYING : MEDIA_LOADED;
    }
    m->status_due = true;
}

// Turns the take into a new WAV node in the root's RECORD folder, made on first need. Without a
// disk the take is just ended.
void finish_recording(sim_media *m) {
    m->recording = false;
    m->status_due = true;
    if (!m->disk_present) return;
    int folder = -1;
    for (int c : m->disk.nodes[0].children)
        if (m->disk.nodes[size_t(c)].dir && m->disk.nodes[size_t(c)].name == "RECORD") folder = c;
    if (folder < 0) folder = sim_disk_add(&m->disk, 0, "RECORD", true, 0, 0);
    char name[32];
    snprintf(name, sizeof name, "REC%04d.WAV", ++m->record_count);
    // A take of 400 ms divides down to 0 s and is raised to 1 s.
    uint32_t dur = std::clamp<uint32_t>(m->record_ms / 1000, 1, MAX_DURATION_S);
    sim_disk_add(&m->disk, folder, name, false, dur, 2);
    // Nodes are only appended, so m->song still points at the same song, but song numbers may
    // shift and have to be rebuilt.
    sim_disk_index(&m->disk);
    m->disk_changed = true;
}

// The index is a place among the folder's children, which the caller must have checked. The LAST
// flag tells the client that the listing ends here.
void append_item(const sim_disk &disk, int folder, size_t index, std::vector<uint8_t> *reply) {
    const sim_disk_node &f = disk.nodes[size_t(folder)];
    const sim_disk_node &n = disk.nodes[size_t(f.children[index])];
    uint8_t flags = n.dir ? 0 : ITEM_FLAG_FILE;
    if (index + 1 == f.children.size()) flags |= ITEM_FLAG_LAST;
    uint8_t pkt[ITEM_PACKET_MAX];
    size_t len = sim_media_item_packet(ITEM_TYPE_ENTRY, uint16_t(index), flags, n.id, n.name, pkt);
    reply->insert(reply->end(), pkt, pkt + len);
}

// A listing is pulled item by item: opening a folder answers with item 0, and each further request
// names the index it already has and gets the one after it.
void act(sim_media *m, sim_media_peer *peer, uint16_t action, std::vector<uint8_t> *reply) {
    // reg1 is the high half: reg1 = 1 and reg2 = 2 give id 65538.
    uint32_t id = uint32_t(peer->reg1) << 16 | peer->reg2;
    if (action == ACT_PLAY_ITEM) {
        if (!m->disk_present) return;
        auto it = m->disk.by_id.find(id);
        if (it == m->disk.by_id.end() || m->disk.nodes[size_t(it->second)].dir) return;
        // Must come before load_song: switching may load the first song and set the state to
        // loaded, which the next two lines then replace.
        if (m->source != MEDIA_SRC_UDISK) select_source(m, MEDIA_SRC_UDISK);
        load_song(m, it->second);
        m->udisk_state = MEDIA_PLAYING;
    } else if (action == ACT_OPEN_FOLDER) {
        // An unknown folder (a disk that changed under the client) answers as an empty one, so
        // that a listing in progress can finish.
        auto it = m->disk_present ? m->disk.by_id.find(id) : m->disk.by_id.end();
        bool known = it != m->disk.by_id.end() && m->disk.nodes[size_t(it->second)].dir;
        peer->folder_open = known;
        peer->folder = known ? it->second : 0;
        // Remembers which disk the folder index belongs to, since the same index on another disk
        // is a different node.
        peer->disk = m->disk_generation;
        if (known && !m->disk.nodes[size_t(it->second)].children.empty()) {
            append_item(m->disk, peer->folder, 0, reply);
        } else {
            uint8_t pkt[ITEM_PACKET_MAX];
            // Carries the id that was asked for, so the answer fits the request even when the
            // folder is unknown.
            size_t len = sim_media_item_packet(ITEM_TYPE_EMPTY, 0, ITEM_FLAG_LAST, id, "", pkt);
            reply->insert(reply->end(), pkt, pkt + len);
        }
    } else if (action == ACT_NEXT_ITEM) {
        // A disk plugged in since the folder was opened has a new generation, so the listing gets
        // no further items until a folder is opened again.
        if (!m->disk_present || !peer->folder_open || peer->disk != m->disk_generation) return;
        size_t next = size_t(peer->reg1) + 1;
        // Nothing is sent past the end; the previous item already had the LAST flag.
        if (next < m->disk.nodes[size_t(peer->folder)].children.size())
            append_item(m->disk, peer->folder, next, reply);
    }
}

} // namespace

// Returns the place in the list below counted from 1, or 0 for a name that is not playable;
// "Air.WMA" gives 3. These codes also go into the status and index the bit rate table in read_dir.
uint8_t sim_media_format_of(const std::string &name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return 0;
    std::string ext = name.substr(dot + 1);
    // tolower is undefined for negative values, hence the cast for bytes above 127.
    for (char &c : ext)
        c = char(tolower(static_cast<unsigned char>(c)));
    static const char *const exts[] = {"mp3", "wav", "wma", "ape", "flac"};
    for (int i = 0; i < 5; i++)
        if (ext == exts[i]) return uint8_t(i + 1);
    return 0;
}

// Returns an index, which stays good as the vector grows; a reference to a node may not. The
// parent must exist, and sim_disk_index has to run before the new node can be played or found by
// id.
int sim_disk_add(sim_disk *disk, int parent, const std::string &name, bool dir, uint32_t duration_s,
                 uint8_t format) {
    sim_disk_node node{name, disk->next_id++, parent, dir, duration_s, format, {}};
    disk->nodes.push_back(node);
    int index = int(disk->nodes.size() - 1);
    disk->nodes[size_t(parent)].children.push_back(index);
    return index;
}

// Rebuilds all lookups from the tree, so it has to follow any change to it. song_pos is the
// reverse of songs, with -1 for folders.
void sim_disk_index(sim_disk *disk) {
    disk->songs.clear();
    disk->by_id.clear();
    if (disk->nodes.empty()) return;
    walk_songs(disk, 0);
    disk->song_pos.assign(disk->nodes.size(), -1);
    for (size_t i = 0; i < disk->songs.size(); i++)
        disk->song_pos[size_t(disk->songs[i])] = int(i);
    for (size_t i = 0; i < disk->nodes.size(); i++)
        disk->by_id[disk->nodes[i].id] = int(i);
}

void sim_disk_demo(sim_disk *disk) {
    reset_tree(disk, "demo");
    int pop = sim_disk_add(disk, 0, "Pop", true, 0, 0);
    int jazz = sim_disk_add(disk, 0, "Jazz", true, 0, 0);
    int classical = sim_disk_add(disk, 0, "Classical", true, 0, 0);
    // Opening this one is answered with the empty-folder packet.
    sim_disk_add(disk, 0, "Empty", true, 0, 0);
    int zh = sim_disk_add(disk, 0, "中文歌曲", true, 0, 0);
    sim_disk_add(disk, 0, "Soundcheck.wav", false, 65, 2);
    sim_disk_add(disk, 0, "Pink Noise.wav", false, 120, 2);
    sim_disk_add(disk, pop, "Sunrise Drive.mp3", false, 214, 1);
    sim_disk_add(disk, pop, "City Lights.mp3", false, 187, 1);
    sim_disk_add(disk, pop, "Paper Planes.wav", false, 201, 2);
    sim_disk_add(disk, jazz, "Blue Corner.flac", false, 312, 5);
    sim_disk_add(disk, jazz, "Late Train.mp3", false, 265, 1);
    int baroque = sim_disk_add(disk, classical, "Baroque", true, 0, 0);
    sim_disk_add(disk, baroque, "Canon in D.ape", false, 335, 4);
    sim_disk_add(disk, baroque, "Air.wma", false, 298, 3);
    sim_disk_add(disk, zh, "月光.mp3", false, 240, 1);
    sim_disk_add(disk, zh, "小河流水.mp3", false, 226, 1);
    sim_disk_index(disk);
}

// Generates the same library for the same arguments, because the random sequence starts from a
// fixed seed. An extra call to next() would change everything generated after it.
void sim_disk_library(sim_disk *disk, int folders, int songs) {
    reset_tree(disk, "library");
    folders = std::clamp(folders, 1, SIM_LIBRARY_MAX_FOLDERS);
    songs = std::clamp(songs, 0, SIM_LIBRARY_MAX_SONGS);
    static const char *const genres[] = {"Pop",  "Rock",       "Jazz", "Classical",
                                         "Folk", "Electronic", "Live", "Soundtrack"};
    static const char *const words[] = {"Morning",  "River",  "Neon",   "Quiet", "Golden",  "Paper",
                                        "Northern", "Velvet", "Summer", "Echo",  "Harbour", "Midnight",
                                        "Silver",   "Open",   "Last",   "Wild"};
    static const char *const exts[] = {"", "mp3", "wav", "wma", "ape", "flac"};
    // Albums in genre folders, ten albums a genre, so that the walk goes two folders deep.
    const int genre_count = (folders + 9) / 10;
    std::vector<int> genre_nodes;
    for (int g = 0; g < genre_count; g++) {
        char name[48];
        snprintf(name, sizeof name, "%02d %s", g + 1, genres[g % 8]);
        genre_nodes.push_back(sim_disk_add(disk, 0, name, true, 0, 0));
    }
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so higher ones are used.
        return (seed >> 16) & 0x7FFF;
    };
    for (int f = 0; f < folders; f++) {
        char name[48];
        snprintf(name, sizeof name, "Album %03d %s", f + 1, words[f % 16]);
        int album = sim_disk_add(disk, genre_nodes[size_t(f / 10)], name, true, 0, 0);
        // The first albums take the remainder: 10 songs in 4 albums make 3, 3, 2 and 2.
        int in_album = songs / folders + (f < songs % folders ? 1 : 0);
        for (int k = 0; k < in_album; k++) {
            // Six draws in ten give MP3 outright; the others spread over all five formats, MP3
            // included.
            uint8_t fmt = uint8_t(1 + (next() % 10 < 6 ? 0 : next() % 5));
            char song[96];
            snprintf(song, sizeof song, "%s %s.%s", words[next() % 16], words[(k + f) % 16], exts[fmt]);
            sim_disk_add(disk, album, song, false, 90 + next() % 300, fmt);
        }
    }
    sim_disk_index(disk);
}

// A path that is not a folder leaves the disk untouched, while a folder that cannot be opened
// leaves it with an empty root. stat follows links, so the top folder itself may be one.
bool sim_disk_from_dir(sim_disk *disk, const std::string &path, std::string *why) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (why) *why = "not a folder: " + path;
        return false;
    }
    reset_tree(disk, path);
    bool ok = read_dir(disk, 0, path, 0, why);
    sim_disk_index(disk);
    return ok;
}

// Expects an indexed disk. The new generation invalidates the peers' open listings, and node
// indexes from the old disk are dropped before the first song is loaded, paused, if the disk is
// the source.
void sim_media_plug(sim_media *m, sim_disk &&disk) {
    m->disk = std::move(disk);
    m->disk_generation++;
    m->disk_present = true;
    m->song = -1;
    m->elapsed_ms = 0;
    m->udisk_state = MEDIA_IDLE;
    if (m->source == MEDIA_SRC_UDISK && !m->disk.songs.empty()) {
        load_song(m, m->disk.songs[0]);
        m->udisk_state = MEDIA_LOADED;
    }
    m->status_due = true;
}

// The old tree stays in memory, so code that reads it has to check disk_present or song first. A
// running take is lost.
void sim_media_pull(sim_media *m) {
    m->disk_present = false;
    m->song = -1;
    m->elapsed_ms = 0;
    m->udisk_state = MEDIA_IDLE;
    m->recording = false;
    m->status_due = true;
}

void sim_media_usbaudio(sim_media *m, bool present) {
    m->usbaudio_present = present;
    m->status_due = true;
}

void sim_media_bluetooth(sim_media *m, bool connected) {
    m->bt_connected = connected;
    // Cleared here so that a later reconnection does not come up already playing.
    if (!connected) m->bt_playing = false;
    m->status_due = true;
}

// Runs a series of three-byte instructions, a little-endian argument followed by an opcode: 05 00
// D1 sets reg1 to 5. Registers stay in the peer between payloads, but must be set before the
// OP_ACT that uses them. A wrong length is refused before anything runs.
bool sim_media_command(sim_media *m, sim_media_peer *peer, const uint8_t *payload, size_t n,
                       std::vector<uint8_t> *reply) {
    if (n == 0 || n % 3 != 0) return false;
    for (size_t i = 0; i < n; i += 3) {
        uint16_t arg = le16_get(payload + i);
        switch (payload[i + 2]) {
        case OP_UDISK:
            select_source(m, MEDIA_SRC_UDISK);
            break;
        case OP_RECORDER:
            select_source(m, MEDIA_SRC_RECORDER);
            break;
        case OP_BLUETOOTH:
            select_source(m, MEDIA_SRC_BLUETOOTH);
            break;
        case OP_USBAUDIO:
            select_source(m, MEDIA_SRC_USBAUDIO);
            break;
        case OP_DIGITAL:
            // Inputs 1 to 3 are stored as 0 to 2, which sim_media_player_state reports as they
            // are. Other numbers change nothing.
            if (arg >= 1 && arg <= 3) {
                m->digital_input = uint8_t(arg - 1);
                select_source(m, MEDIA_SRC_DIGITAL);
            }
            break;
        case OP_PLAY:
            play(m, true);
            break;
        case OP_PAUSE:
            play(m, false);
            break;
        case OP_TOGGLE:
            play(m, m->source == MEDIA_SRC_BLUETOOTH ? !m->bt_playing : m->udisk_state != MEDIA_PLAYING);
            break;
        case OP_PREV:
        case OP_NEXT:
            // Other sources have no song list here, so they just get a fresh status.
            if (m->source == MEDIA_SRC_UDISK) step_song(m, payload[i + 2] == OP_NEXT ? 1 : -1);
            m->status_due = true;
            break;
        case OP_REPEAT:
            m->repeat = m->repeat == MEDIA_REPEAT_ONE ? MEDIA_REPEAT_ALL : MEDIA_REPEAT_ONE;
            m->status_due = true;
            break;
        case OP_RECORD:
            // One opcode both starts and ends a take, and needs the recorder as source and a disk
            // to write to.
            if (m->source != MEDIA_SRC_RECORDER || !m->disk_present) break;
            if (m->recording) {
                finish_recording(m);
            } else {
                m->recording = true;
                m->record_ms = 0;
                m->status_due = true;
            }
            break;
        case OP_REG1:
            peer->reg1 = arg;
            break;
        case OP_REG2:
            peer->reg2 = arg;
            break;
        case OP_ACT:
            act(m, peer, arg, reply);
            break;
        default:
            break; // an instruction this player does not have
        }
    }
    return true;
}

// Changes song at most once per call, and time beyond the end is dropped, not carried into the
// next song.
void sim_media_advance(sim_media *m, uint32_t dt_ms) {
    if (m->recording) m->record_ms += dt_ms;
    if (m->source != MEDIA_SRC_UDISK || m->udisk_state != MEDIA_PLAYING || m->song < 0) return;
    m->elapsed_ms += dt_ms;
    uint32_t dur_ms = sim_media_song_duration(m) * 1000;
    if (dur_ms == 0 || m->elapsed_ms < dur_ms) return;
    if (m->repeat == MEDIA_REPEAT_ONE) {
        m->elapsed_ms = 0;
        // Set although the song is the same, as it starts again from zero.
        m->playing_changed = true;
        m->status_due = true;
    } else {
        // Wraps from the last song to the first; the state stays playing, since load_song does not
        // touch it.
        step_song(m, 1);
    }
}

// A disk takes precedence when USB audio is present too.
uint8_t sim_media_device_state(const sim_media *m) {
    if (m->disk_present) return MEDIA_DEV_UDISK;
    if (m->usbaudio_present) return MEDIA_DEV_USBAUDIO;
    return MEDIA_DEV_NONE;
}

// The meaning depends on the source: for the digital one it is the input number, not a playing
// state.
uint8_t sim_media_player_state(const sim_media *m) {
    switch (m->source) {
    case MEDIA_SRC_UDISK:
        return m->udisk_state;
    case MEDIA_SRC_RECORDER:
        return m->recording ? MEDIA_RECORDING : MEDIA_IDLE;
    case MEDIA_SRC_BLUETOOTH:
        return m->bt_playing ? MEDIA_PLAYING : MEDIA_IDLE;
    case MEDIA_SRC_DIGITAL:
        return m->digital_input;
    default:
        return MEDIA_IDLE;
    }
}

uint32_t sim_media_song_id(const sim_media *m) {
    return m->song >= 0 ? m->disk.nodes[size_t(m->song)].id : 0;
}

uint32_t sim_media_song_duration(const sim_media *m) {
    return m->song >= 0 ? m->disk.nodes[size_t(m->song)].duration_s : 0;
}

// Bytes 3 and 4 stay zero. Song count and number follow as little-endian words, the number
// starting at 1, with 0 for no song.
void sim_media_status(const sim_media *m, uint8_t out[MEDIA_STATUS_PAYLOAD]) {
    memset(out, 0, MEDIA_STATUS_PAYLOAD);
    out[0] = sim_media_device_state(m);
    out[1] = m->source;
    out[2] = sim_media_player_state(m);
    uint16_t count = m->disk_present ? uint16_t(std::min<size_t>(m->disk.songs.size(), 0xFFFF)) : 0;
    int pos = m->disk_present ? song_position(m) : -1;
    uint16_t number = pos >= 0 ? uint16_t(pos + 1) : 0;
    le16_put(out + 5, count);
    le16_put(out + 7, number);
    uint32_t secs = m->source == MEDIA_SRC_RECORDER ? m->record_ms / 1000 : m->elapsed_ms / 1000;
    uint8_t format = m->source == MEDIA_SRC_RECORDER ? 2
                     : m->song >= 0                  ? m->disk.nodes[size_t(m->song)].format
                                                     : 0;
    // 125 s gives 2 and 5. The cap keeps very long takes from wrapping round in the one byte.
    out[9] = uint8_t(std::min<uint32_t>(secs / 60, 255));
    out[10] = uint8_t(secs % 60);
    out[11] = uint8_t(format << 4 | (m->repeat & 0x0F));
    if (m->source == MEDIA_SRC_BLUETOOTH) {
        // Bluetooth reuses the last two bytes: 0 while connected, 0 while playing.
        out[10] = m->bt_connected ? 0 : 1;
        out[11] = m->bt_connected && m->bt_playing ? 0 : 1;
    }
}

// At 75 s into a song of 214 s, byte 1 is 15, bytes 2 and 3 are 3 and 34, and the last word holds
// the full 75.
void sim_media_position(const sim_media *m, uint8_t out[MEDIA_STATUS_PAYLOAD]) {
    memset(out, 0, MEDIA_STATUS_PAYLOAD);
    uint32_t secs = m->elapsed_ms / 1000;
    uint32_t total = sim_media_song_duration(m);
    out[0] = MEDIA_STATUS_POSITION;
    out[1] = uint8_t(secs % 60);
    out[2] = uint8_t(std::min<uint32_t>(total / 60, 255));
    out[3] = uint8_t(total % 60);
    be32_put(out + 4, sim_media_song_id(m));
    be32_put(out + 8, secs);
}

bool sim_media_playing_packet(const sim_media *m, std::vector<uint8_t> *out) {
    if (!m->disk_present || m->song < 0) return false;
    const sim_disk_node &n = m->disk.nodes[size_t(m->song)];
    // A loaded song is a file, so it has a parent; only the root has -1.
    const sim_disk_node &parent = m->disk.nodes[size_t(n.parent)];
    size_t index =
        size_t(std::find(parent.children.begin(), parent.children.end(), m->song) - parent.children.begin());
    uint8_t flags = ITEM_FLAG_FILE | (index + 1 == parent.children.size() ? ITEM_FLAG_LAST : 0);
    uint8_t pkt[ITEM_PACKET_MAX];
    size_t len = sim_media_item_packet(ITEM_TYPE_PLAYING, uint16_t(index), flags, n.id, n.name, pkt);
    out->insert(out->end(), pkt, pkt + len);
    return true;
}

// Header numbers are big-endian, but UTF-16 name units are little-endian. The UTF16 flag is set or
// cleared here to match the name, whatever the caller passed.
size_t sim_media_item_packet(uint8_t type, uint16_t index, uint8_t flags, uint32_t id,
                             const std::string &name, uint8_t out[ITEM_PACKET_MAX]) {
    uint8_t *name_at = out + 12;
    size_t name_len;
    if (is_ascii(name)) {
        name_len = std::min(name.size(), ITEM_NAME_MAX - 1);
        memcpy(name_at, name.data(), name_len);
        name_at[name_len++] = 0;
        flags &= uint8_t(~ITEM_FLAG_UTF16);
    } else {
        std::vector<uint16_t> units = utf16_units(name);
        // Cut to leave room for the terminating zero unit.
        if (units.size() > ITEM_NAME_MAX / 2 - 1) units.resize(ITEM_NAME_MAX / 2 - 1);
        units.push_back(0);
        for (size_t i = 0; i < units.size(); i++)
            le16_put(name_at + 2 * i, units[i]);
        name_len = units.size() * 2;
        flags |= ITEM_FLAG_UTF16;
    }
    // Counts everything after the length field, checksum included. "Air.wma" takes 8 bytes with
    // its zero, so L is 18, the sum sits at out[20] and the packet is 21 bytes long.
    size_t L = 10 + name_len;
    out[0] = ITEM_START;
    be16_put(out + 1, uint16_t(L));
    out[3] = type;
    be16_put(out + 4, index);
    out[6] = flags;
    out[7] = 0;
    be32_put(out + 8, id);
    uint8_t sum = 0;
    for (size_t i = 0; i < L + 2; i++)
        sum = uint8_t(sum + out[i]);
    out[L + 2] = sum;
    return L + 3;
}

// Cuts at fixed sizes without regard to packet borders, so an item may span two payloads. Byte 1
// tells how many bytes count; the rest is zero padding. An empty stream adds no payload.
void sim_media_chunks(const std::vector<uint8_t> &stream, std::vector<std::vector<uint8_t>> *payloads) {
    for (size_t at = 0; at < stream.size(); at += MEDIA_CHUNK_MAX) {
        size_t n = std::min(MEDIA_CHUNK_MAX, stream.size() - at);
        std::vector<uint8_t> p(MEDIA_STATUS_PAYLOAD, 0);
        p[0] = MEDIA_STATUS_ITEMS;
        p[1] = uint8_t(n);
        memcpy(p.data() + 2, stream.data() + at, n);
        payloads->push_back(std::move(p));
    }
}
