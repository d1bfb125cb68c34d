#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The mixer's media player: a simulated USB disk (a folder tree), the player with its source,
// state, current song and position, the recorder, Bluetooth and the digital inputs; the cmd 114
// instructions it obeys, the 12-byte payloads of its cmd 113 status frames, and the item stream
// packets with which it lists folders.

constexpr uint8_t MEDIA_SRC_NONE = 0, MEDIA_SRC_UDISK = 2, MEDIA_SRC_RECORDER = 5, MEDIA_SRC_BLUETOOTH = 6,
                  MEDIA_SRC_USBAUDIO = 9, MEDIA_SRC_DIGITAL = 10;
constexpr uint8_t MEDIA_IDLE = 1, MEDIA_PLAYING = 2, MEDIA_LOADED = 3, MEDIA_RECORDING = 5;
constexpr uint8_t MEDIA_DEV_NONE = 0, MEDIA_DEV_UDISK = 2, MEDIA_DEV_USBAUDIO = 4;
constexpr uint8_t MEDIA_REPEAT_ALL = 0, MEDIA_REPEAT_ONE = 8;
constexpr uint8_t MEDIA_STATUS_POSITION = 0x80, MEDIA_STATUS_ITEMS = 0x82;
constexpr size_t MEDIA_STATUS_PAYLOAD = 12; // a cmd 113 frame is always 17 bytes
constexpr size_t MEDIA_CHUNK_MAX = 10;

// Item packet fields.
constexpr uint8_t ITEM_START = 0xAA;
constexpr uint8_t ITEM_TYPE_PLAYING = 0, ITEM_TYPE_ENTRY = 1, ITEM_TYPE_EMPTY = 2;
constexpr uint8_t ITEM_FLAG_FILE = 0x01, ITEM_FLAG_LAST = 0x40, ITEM_FLAG_UTF16 = 0x80;
constexpr size_t ITEM_NAME_MAX = 126; // bytes of a name the interface keeps
constexpr size_t ITEM_PACKET_MAX = 256;

struct sim_disk_node {
    std::string name; // UTF-8 as far as the file system gave it
    uint32_t id;
    int parent;
    bool dir;
    uint32_t duration_s;
    uint8_t format; // 1 MP3, 2 WAV, 3 WMA, 4 APE, 5 FLAC
    std::vector<int> children;
};

struct sim_disk {
    std::string origin;               // "demo" or the folder it was read from
    std::vector<sim_disk_node> nodes; // node 0 is the root, id 0
    std::vector<int> songs;           // every file, in the order a depth-first listing meets them
    std::vector<int> song_pos;        // node -> position in songs, -1 for folders
    std::unordered_map<uint32_t, int> by_id;
    uint32_t next_id = 1;
};

void sim_disk_demo(sim_disk *disk);
// A generated library: albums of songs in genre folders (ten albums a genre), the songs spread
// evenly over the albums; the same arguments give the same disk.
constexpr int SIM_LIBRARY_FOLDERS = 24, SIM_LIBRARY_SONGS = 360;
constexpr int SIM_LIBRARY_MAX_FOLDERS = 1000, SIM_LIBRARY_MAX_SONGS = 15000;
void sim_disk_library(sim_disk *disk, int folders = SIM_LIBRARY_FOLDERS, int songs = SIM_LIBRARY_SONGS);
// Reads a folder tree (audio files by extension; hidden entries and links are skipped).
bool sim_disk_from_dir(sim_disk *disk, const std::string &path, std::string *why);
int sim_disk_add(sim_disk *disk, int parent, const std::string &name, bool dir, uint32_t duration_s,
                 uint8_t format);
void sim_disk_index(sim_disk *disk);
uint8_t sim_media_format_of(const std::string &name); // 0 when not an audio file

// Per-client listing state: the two registers and the folder last opened.
struct sim_media_peer {
    uint16_t reg1 = 0, reg2 = 0;
    bool folder_open = false;
    int folder = 0;
    uint32_t disk = 0; // the disk the folder belongs to
};

struct sim_media {
    bool disk_present = false;
    bool usbaudio_present = false;
    sim_disk disk;
    uint32_t disk_generation = 0; // counts plug-ins, so that a listing never mixes two disks
    uint8_t source = MEDIA_SRC_NONE;
    uint8_t udisk_state = MEDIA_IDLE;
    uint8_t digital_input = 0;
    int song = -1; // node index of the loaded song
    uint32_t elapsed_ms = 0;
    uint8_t repeat = MEDIA_REPEAT_ALL;
    bool bt_connected = false;
    bool bt_playing = false;
    bool recording = false;
    uint32_t record_ms = 0;
    int record_count = 0;
    bool status_due = false;      // something changed: send a status at once
    bool playing_changed = false; // a new song was loaded: announce it with an item packet
    bool disk_changed = false;    // songs were added
};

void sim_media_plug(sim_media *m, sim_disk &&disk);
void sim_media_pull(sim_media *m);
void sim_media_usbaudio(sim_media *m, bool present);
void sim_media_bluetooth(sim_media *m, bool connected);

// Runs a cmd 114 payload. Item packets for the client that sent it are appended to `reply`.
// Returns false (and does nothing) when the payload is not a whole number of instructions.
bool sim_media_command(sim_media *m, sim_media_peer *peer, const uint8_t *payload, size_t n,
                       std::vector<uint8_t> *reply);
void sim_media_advance(sim_media *m, uint32_t dt_ms);

uint8_t sim_media_device_state(const sim_media *m);
uint8_t sim_media_player_state(const sim_media *m);
uint32_t sim_media_song_id(const sim_media *m);
uint32_t sim_media_song_duration(const sim_media *m);
void sim_media_status(const sim_media *m, uint8_t out[MEDIA_STATUS_PAYLOAD]);
void sim_media_position(const sim_media *m, uint8_t out[MEDIA_STATUS_PAYLOAD]);
// The type-0 packet of the loaded song; false when none is loaded.
bool sim_media_playing_packet(const sim_media *m, std::vector<uint8_t> *out);

// One item packet; returns its length.
size_t sim_media_item_packet(uint8_t type, uint16_t index, uint8_t flags, uint32_t id,
                             const std::string &name, uint8_t out[ITEM_PACKET_MAX]);
// Cuts item stream bytes into cmd 113 chunk payloads (0x82, n, n bytes, zero padding).
void sim_media_chunks(const std::vector<uint8_t> &stream, std::vector<std::vector<uint8_t>> *payloads);
