// The asset volume the build makes and links into the program: its geometry, every picture at
// its path and pixel size, and a font that covers the interface's texts.
#include <gtest/gtest.h>

#if KTM20_HAVE_ASSET_VOLUME

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "asset_builtin.h"
#include "base/lang.h"
#include "platform/asset.h"
#include "platform/byte_order.h"

namespace {

// A path on the volume with the pixel size that its PNG header must state.
struct picture {
    const char *path;
    uint32_t width, height;
};

// The sizes are exact, so a redrawn picture with other dimensions needs its entry here changed as
// well.
const picture PICTURES[] = {
    {"res/assets/arrow/img_arrow_down.png", 54, 100},
    {"res/assets/arrow/img_arrow_up.png", 54, 100},
    {"res/assets/slider/normal/img_slider_blue.png", 48, 68},
    {"res/assets/slider/normal/img_slider_gold.png", 48, 68},
    {"res/assets/slider/normal/img_slider_green.png", 48, 68},
    {"res/assets/slider/normal/img_slider_grey.png", 48, 68},
    {"res/assets/slider/normal/img_slider_red.png", 48, 68},
    {"res/assets/slider/small/img_slider_blue.png", 32, 45},
    {"res/assets/slider/small/img_slider_gold.png", 32, 45},
    {"res/assets/slider/small/img_slider_green.png", 32, 45},
    {"res/assets/slider/small/img_slider_grey.png", 32, 45},
    {"res/assets/slider/small/img_slider_red.png", 32, 45},
    {"res/common/img_back.png", 36, 26},
    {"res/common/img_home.png", 32, 32},
    {"res/common/img_offline.png", 58, 40},
    {"res/common/img_online.png", 58, 40},
    {"res/common/img_slider_normal.png", 48, 64},
    {"res/common/img_edit.png", 32, 32},
    {"res/common/img_arrow_left.png", 56, 56},
    {"res/common/img_arrow_right.png", 56, 56},
    {"res/media/img_disc_body.png", 240, 240},
    {"res/media/img_disc_mask.png", 234, 234},
    {"res/media/img_disc_tonearm.png", 102, 200},
    {"res/media/img_usb_music.png", 32, 32},
    {"res/media/png_icon_leave_folder.png", 52, 52},
    {"res/media/png_icon_next_song.png", 120, 120},
    {"res/media/png_icon_pagedown.png", 52, 52},
    {"res/media/png_icon_pageup.png", 52, 52},
    {"res/media/png_icon_pause.png", 120, 120},
    {"res/media/png_icon_play.png", 120, 120},
    {"res/media/png_icon_prev_song.png", 120, 120},
    {"res/media/png_icon_refresh.png", 52, 52},
    {"res/media/png_icon_repeat_all.png", 78, 66},
    {"res/media/png_icon_repeat_one.png", 78, 66},
    {"res/media/img_bluetooth.png", 192, 192},
    {"res/media/img_coaxial.png", 192, 192},
    {"res/media/img_usbaudio.png", 192, 192},
    {"res/media/img_optical.png", 192, 192},
    {"res/setting/png_icon_copy.png", 32, 32},
    {"res/setting/png_icon_lang.png", 32, 32},
    {"res/setting/png_icon_mode.png", 32, 32},
    {"res/setting/png_icon_setting.png", 32, 32},
    {"res/setting/png_icon_network.png", 32, 32},
    {"res/setting/png_icon_wifi_conn.png", 32, 27},
    {"res/setting/png_icon_wifi_disconn.png", 32, 29},
    // Further knob pictures that the fader can take.
    {"res/assets/slider/normal/img_slider_black.png", 48, 64},
    {"res/assets/slider/normal/img_slider_orange.png", 48, 68},
    {"res/assets/slider/small/img_slider_black.png", 32, 42},
    {"res/assets/slider/small/img_slider_orange.png", 32, 45},
};

// Mounts the linked-in volume anew for each test. The built-in image has to be chosen before the
// mount, and a failed mount ends the test before its body runs.
class BuiltinVolume : public ::testing::Test {
protected:
    void SetUp() override {
        asset_volume_use_builtin();
        ASSERT_EQ(asset_volume_mount(), 0);
    }
};

// Glyph lookup in a TrueType font's character map (format 4 or 12 of the Windows platform).
class font_cmap {
public:
    // Finds the cmap table in the font's directory and notes the subtables it can read. An offset
    // of 0 means not found, which is unambiguous because the font's own header is at 0. The font
    // is held by reference, so the vector must outlive this object.
    explicit font_cmap(const std::vector<uint8_t> &font) : f_(font) {
        if (f_.size() < 12) return;
        uint16_t tables = be16_get(&f_[4]);
        // The directory starts at byte 12 with 16 bytes per table; the size check stops the walk
        // before a record that would reach past the end.
        for (uint16_t i = 0; i < tables && 12 + 16u * (i + 1) <= f_.size(); i++) {
            const uint8_t *rec = &f_[12 + 16 * i];
            // Bytes 8 to 11 of a record hold the table's offset from the start of the font.
            if (std::memcmp(rec, "cmap", 4) == 0) cmap_ = be32_get(rec + 8);
        }
        if (!cmap_ || cmap_ + 4 > f_.size()) return;
        uint16_t n = be16_get(&f_[cmap_ + 2]);
        for (uint16_t i = 0; i < n; i++) {
            const uint8_t *rec = &f_[cmap_ + 4 + 8 * i];
            uint16_t platform = be16_get(rec), encoding = be16_get(rec + 2);
            // Subtable offsets count from the start of the cmap table, not of the font.
            uint32_t at = cmap_ + be32_get(rec + 4);
            uint16_t format = be16_get(&f_[at]);
            if (platform == 3 && encoding == 10 && format == 12) sub12_ = at;
            if (platform == 3 && encoding == 1 && format == 4) sub4_ = at;
        }
    }
    // Tells whether the font has a glyph for a code point. Format 12 is preferred because it
    // reaches beyond 0xFFFF; format 4 is used only if there is no format 12.
    bool has(uint32_t c) const {
        if (sub12_) {
            uint32_t groups = be32_get(&f_[sub12_ + 12]);
            for (uint32_t g = 0; g < groups; g++) {
                const uint8_t *p = &f_[sub12_ + 16 + 12 * g];
                // Both ends of a group belong to it.
                if (c >= be32_get(p) && c <= be32_get(p + 4)) return true;
            }
            return false;
        }
        if (!sub4_ || c > 0xFFFF) return false;
        // The field holds twice the number of segments. With 4 segments it reads 8, the end codes
        // start at 14 and the start codes at 14 + 8 + 2 = 24; the extra 2 skips a padding word
        // between the two arrays.
        uint16_t segs = be16_get(&f_[sub4_ + 6]) / 2;
        const uint8_t *ends = &f_[sub4_ + 14];
        const uint8_t *starts = ends + 2 * segs + 2;
        const uint8_t *deltas = starts + 2 * segs;
        const uint8_t *offsets = deltas + 2 * segs;
        for (uint16_t s = 0; s < segs; s++) {
            if (c > be16_get(ends + 2 * s) || c < be16_get(starts + 2 * s)) continue;
            uint16_t ro = be16_get(offsets + 2 * s);
            // Without a range offset the glyph is the code plus the delta, modulo 65536, hence the
            // cast. Glyph 0 stands for a missing character.
            if (!ro) return static_cast<uint16_t>(c + be16_get(deltas + 2 * s)) != 0;
            // The range offset counts from its own place in the array, not from the start of the
            // table, so the address is built from that entry.
            const uint8_t *g = offsets + 2 * s + ro + 2 * (c - be16_get(starts + 2 * s));
            return be16_get(g) != 0;
        }
        return false;
    }
    bool valid() const { return sub4_ || sub12_; }

private:
    const std::vector<uint8_t> &f_;
    uint32_t cmap_ = 0, sub4_ = 0, sub12_ = 0;
};

// Decodes UTF-8 into code points. The lead byte gives the number of bytes that follow and its own
// payload bits; each further byte adds six. For "±", C2 B1: one byte follows, C2 leaves 2, and 2
// << 6 | 0x31 is 0xB1.
std::vector<uint32_t> code_points(const char *s) {
    std::vector<uint32_t> out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p;) {
        uint32_t c = *p;
        int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c &= n == 0 ? 0x7F : n == 1 ? 0x1F : n == 2 ? 0x0F : 0x07;
        // The loop below also stops at the terminator, so a sequence cut off at the end of the
        // string is not read past it.
        p++;
        for (int k = 0; k < n && *p; k++, p++)
            c = c << 6 | (*p & 0x3F);
        out.push_back(c);
    }
    return out;
}

} // namespace

TEST_F(BuiltinVolume, has_the_geometry_of_the_asset_volume) {
    // 5119 sectors of 512 bytes make 2620928 bytes.
    EXPECT_EQ(asset_builtin_image_size(), 5119u * 512u);
    const uint8_t *bs = asset_builtin_image();
    // Boot sector fields are stored low byte first, unlike the font and PNG numbers in the tests
    // below.
    EXPECT_EQ(bs[11] | bs[12] << 8, 512);
    EXPECT_EQ(bs[13], 2) << "sectors per cluster";
    EXPECT_EQ(bs[19] | bs[20] << 8, 5119) << "total sectors";
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bs + 54), 8), "FAT12   ");
    fat_fs *fs = asset_volume_fs();
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->total_sectors, ASSET_VOLUME_SECTORS);
    // No volume label: no label entry in the root directory.
    for (uint32_t i = 0; i < fs->root_entries; i++) {
        // The root directory is read from the raw image, 32 bytes per entry, starting at the
        // sector found by the mount.
        const uint8_t *e = bs + fs->root_start * 512 + i * 32;
        if (e[0] == 0) break;
        // Deleted entries (0xE5) are passed over. Long-name entries carry attribute 0x0F, which
        // includes the volume bit, so without the middle condition each one would look like a
        // label.
        EXPECT_FALSE(e[0] != 0xE5 && (e[11] & 0x3F) != 0x0F && (e[11] & FAT_ATTR_VOLUME)) << "entry " << i;
    }
}

TEST_F(BuiltinVolume, every_picture_is_a_png_of_its_size) {
    for (const picture &p : PICTURES) {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(asset_read_all(asset_path(p.path), bytes), 0) << p.path;
        // The height ends at byte 24, so this must hold before the reads below.
        ASSERT_GE(bytes.size(), 24u) << p.path;
        // The signature takes 8 bytes and the chunk length 4, which puts "IHDR" at 12, the width
        // at 16 and the height at 20.
        EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0) << p.path;
        EXPECT_EQ(std::memcmp(bytes.data() + 12, "IHDR", 4), 0) << p.path;
        EXPECT_EQ(be32_get(&bytes[16]), p.width) << p.path;
        EXPECT_EQ(be32_get(&bytes[20]), p.height) << p.path;
    }
}

TEST_F(BuiltinVolume, the_font_is_found_and_covers_every_interface_text) {
    const char *path = asset_font_path();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::strncmp(path, "0:font/", 7), 0);
    std::vector<uint8_t> font;
    ASSERT_EQ(asset_read_all(path, font), 0);
    // A lower limit on size, so that a font cut down further than the volume requires is noticed.
    EXPECT_GT(font.size(), 1500000u) << "room left unused on the volume";
    ASSERT_GE(font.size(), 4u);
    EXPECT_EQ(be32_get(font.data()), 0x00010000u) << "a TrueType font";
    font_cmap cmap(font);
    ASSERT_TRUE(cmap.valid());
    std::string missing;
    auto check = [&](const char *text) {
        // Line breaks and other control characters need no glyph. Missing characters are gathered
        // and compared once at the end, so a failure lists all of them.
        for (uint32_t c : code_points(text))
            if (c >= 0x20 && !cmap.has(c)) missing += " U+" + std::to_string(c);
    };
    // The table ends at a record without a name, each phrase list at an entry without a source. A
    // record may have no list and a phrase no translation.
    for (const lang_record *r = lang_table; r->name; r++)
        for (const lang_phrase *p = r->phrases; p && p->source; p++) {
            check(p->source);
            if (p->translation) check(p->translation);
        }
    // Further characters that have to be covered whether or not the language table contains them.
    check("-∞ ±°×µ ©®é ü 静音 推子层");
    for (uint32_t c = 0x20; c < 0x7F; c++)
        EXPECT_TRUE(cmap.has(c)) << c;
    EXPECT_EQ(missing, "");
}

TEST_F(BuiltinVolume, the_font_reads_the_same_through_the_stream_and_the_file_api) {
    const char *path = asset_font_path();
    ASSERT_NE(path, nullptr);
    // An own copy of the path, so the later opens do not depend on the returned pointer staying
    // valid.
    std::string font_path = path;
    asset_stream *s = asset_stream_open(font_path.c_str());
    ASSERT_NE(s, nullptr);
    uint32_t size = asset_stream_size(s);
    std::vector<uint8_t> via_stream(size);
    // The font engine's pattern: tables here and there, then runs of small reads.
    for (uint32_t pos : {size - 100, 0u, 12u, size / 2, size / 3, 7u}) {
        ASSERT_EQ(asset_stream_read(s, pos, via_stream.data() + pos, 100), 100) << pos;
    }
    // Rewrites the whole buffer from front to back, so the final compare judges what the stream
    // delivers after the jumps. The last piece is shorter unless the size is a multiple of 4096.
    for (uint32_t pos = 0; pos < size; pos += 4096) {
        uint32_t n = std::min<uint32_t>(4096, size - pos);
        ASSERT_EQ(asset_stream_read(s, pos, via_stream.data() + pos, n), static_cast<long>(n));
    }
    asset_stream_close(s);
    std::vector<uint8_t> via_file(size);
    asset_file *f = asset_fopen(font_path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Asks for one element the size of the whole file, so a result of 1 means that every byte was
    // read.
    EXPECT_EQ(asset_fread(via_file.data(), size, 1, f), 1u);
    asset_fclose(f);
    EXPECT_EQ(via_stream, via_file);
}

#else

// Stands in for the suite so that the gap shows up as skipped. It can share the name BuiltinVolume
// because the fixture is not compiled in this branch.
TEST(BuiltinVolume, needs_the_asset_volume) {
    GTEST_SKIP() << "built without the asset volume (tools missing)";
}

#endif
