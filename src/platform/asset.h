#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/fat.h"

// The asset volume: the interface's pictures and font in a FAT12 image that is linked into the
// program (library ktm20assets, assets/asset_builtin.h). The program registers the image, then
// mounts it as drive "0:". The RAM disk serves the image itself until the first write, which makes
// the copy it serves from then on, so writes to the volume work but last only until the next mount
// (a restart).
//
// Paths of the volume look like "0:res/common/img_home.png"; names are matched without regard
// to case. Single-threaded: the main thread only.

constexpr char ASSET_DRIVE = '0';
constexpr uint32_t ASSET_VOLUME_SECTORS = 5119;
// What the RAM disk tells the file system about its size. One more than the volume has; only
// a file system that formats the disk would use it, and reads are checked against the image.
constexpr uint32_t ASSET_DISK_REPORTED_SECTORS = 5120;
constexpr size_t ASSET_PATH_MAX = 1024; // the shared path buffer, with the NUL

// Registers the volume image (not copied here; it must outlive the program's use of it).
void asset_volume_set_image(const uint8_t *data, size_t size);
// Mounts the registered image as drive "0:" at once, from a fresh copy. 0, or -1 without an
// image or when the image is not a FAT12 volume.
int asset_volume_mount();
bool asset_volume_mounted();
// The mounted file system, for listings (null when nothing is mounted).
fat_fs *asset_volume_fs();

// "0:" followed by the path, in the shared path buffer (each call overwrites it).
const char *asset_path(const char *path);
// The path of the font file: the first entry of "0:font" in directory order that is not a
// directory and whose extension (from the last '.') is ".ttf" in any case, as "0:font/NAME", in
// the shared path buffer. Null when there is none; the buffer then keeps its previous contents.
const char *asset_font_path();

// ---- file streams ----
// Modes: the first character 'r' reads, 'w' writes and always creates (an existing file is
// emptied), 'a' writes and opens for appending (created when missing, positioned at the end);
// any other first character fails. A second character '+', or "b+", adds the other access.
// A drive prefix ("0:") is dropped: the volume is the current drive.

struct asset_file;
asset_file *asset_fopen(const char *path, const char *mode);
// Reads count items of size bytes; returns the whole items read, 0 on an error.
size_t asset_fread(void *buffer, size_t size, size_t count, asset_file *file);
size_t asset_fwrite(const void *buffer, size_t size, size_t count, asset_file *file);
// whence 0: from the start, 1: from the position, 2: from the end. Returns the new position, or
// -1 when whence is unknown or the target lies before the start or beyond 4 GiB. A read-only file
// stops at its end.
long asset_fseek(asset_file *file, long offset, int whence);
long asset_ftell(asset_file *file);
// Closes and frees; 0, or -1 for a file of an earlier mount (freed all the same).
int asset_fclose(asset_file *file);

// ---- the font engine's stream ----
// Opens with "rb", learns the size by seeking to the end (a size of 0 is an error), then reads
// at positions: a read at p seeks first when p differs from the stream's position.

struct asset_stream;
asset_stream *asset_stream_open(const char *path);
uint32_t asset_stream_size(const asset_stream *stream);
// Bytes read (may be fewer at the end), or -1 on an error. With count 0 it only checks the
// position: 0 when within the size, -1 beyond it.
long asset_stream_read(asset_stream *stream, uint32_t pos, uint8_t *buffer, uint32_t count);
void asset_stream_close(asset_stream *stream);

// The whole file, for the interface (pictures, the font). 0, or -1 (out is then empty).
int asset_read_all(const char *path, std::vector<uint8_t> &out);
// A file's bytes where they lie in the registered image, without reading them: only while nothing
// has been written to the volume and the file's clusters follow each other; null otherwise (read
// it instead). The bytes are the image's, so they stay valid and unchanged as long as the image,
// whatever is written to the volume later.
const uint8_t *asset_view(const char *path, size_t *size);

// ---- the RAM disk: sector access of drive 0 for the file system ----
// Every other drive number answers DISK_PARAM_ERROR (initialize: not ready).

uint8_t ram_disk_initialize(uint8_t drive);
disk_result ram_disk_read(uint8_t drive, uint8_t *buffer, uint32_t sector, uint32_t count);
disk_result ram_disk_write(uint8_t drive, const uint8_t *buffer, uint32_t sector, uint32_t count);
// DISK_SYNC succeeds; DISK_GET_SECTOR_COUNT gives ASSET_DISK_REPORTED_SECTORS, DISK_GET_SECTOR_SIZE 512.
disk_result ram_disk_control(uint8_t drive, uint8_t command, void *buffer);
const fat_disk *ram_disk();
