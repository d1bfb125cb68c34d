#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/param.h"
#include "sim_kv.h"

// Everything the simulated mixer keeps across a restart: the live parameter image and strip names,
// the 16 stored scenes, the device and network settings and the password record.

constexpr int SIM_SCENE_COUNT = 16;
constexpr int SIM_STRIP_NAME_COUNT = 40;
constexpr size_t SIM_NAME_SIZE = 32; // names hold at most 31 bytes and a NUL
constexpr size_t SIM_DEVNAME_MAX = 32;
constexpr size_t SIM_SALT_SIZE = 16;
constexpr size_t SIM_PASSWORD_MAX_CHARS = 8;

// Network keys held by the mixer. WIFI_STATE is not stored: it follows from the others.
enum sim_setting : uint8_t {
    SET_ETH_DHCP,
    SET_ETH_IP,
    SET_ETH_NETMASK,
    SET_ETH_GATEWAY,
    SET_ETH_DNS,
    SET_WIFI_MODE,
    SET_AP_SSID,
    SET_AP_KEY,
    SET_STA_SSID,
    SET_STA_KEY,
    SET_WIFI_DHCP,
    SET_WIFI_IP,
    SET_WIFI_NETMASK,
    SET_WIFI_GATEWAY,
    SET_WIFI_DNS,
    SET_APIP,
    SET_DOMAIN,
    SET_COUNT
};

enum sim_setting_kind : uint8_t {
    SETK_ONOFF,   // "on" or "off"
    SETK_IPV4,    // dotted IPv4
    SETK_MODE,    // "ap" or "sta"
    SETK_SSID,    // 1 to 32 bytes
    SETK_WPAKEY,  // 8 to 63 bytes
    SETK_OPTKEY,  // empty, or 8 to 63 bytes
    SETK_OPTSSID, // 0 to 32 bytes
    SETK_HOST,    // a host name
};

struct sim_setting_info {
    const char *key;
    sim_setting_kind kind;
    bool writable; // by a configuration write; the others only by the control channel
    bool secret;   // never logged, never shown by the control channel
    bool answered; // answered to a read; STA_KEY is not, the interface ignores it anyway
    const char *fallback;
};

extern const sim_setting_info SIM_SETTINGS[SET_COUNT];

int sim_setting_find(const std::string &key);
bool sim_setting_valid(int index, const std::string &value);
bool sim_ipv4_valid(const std::string &text);

struct sim_scene {
    uint16_t words[PARAM_COUNT];
    char name[SIM_NAME_SIZE];
    char strip_names[SIM_STRIP_NAME_COUNT][SIM_NAME_SIZE];
};

struct sim_password {
    uint8_t salt[SIM_SALT_SIZE];
    uint8_t digest[32];
};

struct sim_store {
    uint16_t image[PARAM_COUNT];
    char strip_names[SIM_STRIP_NAME_COUNT][SIM_NAME_SIZE];
    sim_scene scenes[SIM_SCENE_COUNT]; // scene n at index n - 1
    char devname[SIM_DEVNAME_MAX + 1];
    char settings[SET_COUNT][SIM_KV_MAX + 1];
    sim_password password;
};

// Factory state: the default image in the live image and in every scene, scene names "Mode%d",
// empty strip names, the given device name and password, default network settings, and a random
// access point key (there is no built-in key).
void sim_store_defaults(sim_store *store, const char *devname, const char *password);

// Copies a name received from outside: stops at a NUL, keeps at most 31 bytes.
void sim_name_set(char dst[SIM_NAME_SIZE], const void *src, size_t n);

void sim_password_set(sim_password *record, const std::string &password);
bool sim_password_check(const sim_password *record, const std::string &password);
// At most 32 bytes without control characters (it travels in key=value lines).
bool sim_devname_acceptable(const std::string &name);
// At most 8 characters (UTF-8), no blanks and no control characters.
bool sim_password_acceptable(const std::string &password);

void sim_random_bytes(void *dst, size_t n);

std::vector<uint8_t> sim_store_encode(const sim_store *store);
void sim_store_encode_into(const sim_store *store, std::vector<uint8_t> *out);
// Fills store only when the whole buffer is a valid state; otherwise leaves it untouched and says why.
bool sim_store_decode(sim_store *store, const uint8_t *bytes, size_t n, std::string *why);

enum sim_load_result { SIM_LOAD_OK, SIM_LOAD_MISSING, SIM_LOAD_DAMAGED };
sim_load_result sim_store_load(sim_store *store, const char *path, std::string *why);
// Writes a temporary file next to path and renames it over path, so that a reader (or a restart
// after a kill) sees either the old or the new state, never a mix. sync also flushes to the disk.
bool sim_store_save(const sim_store *store, const char *path, bool sync, std::string *why);

uint32_t sim_crc32(const uint8_t *bytes, size_t n);
