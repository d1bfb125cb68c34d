#pragma once
// The turntable of the media player: a record that spins while a track plays and a tonearm that
// swings onto the record when playback starts and back when it stops. Three pictures of the asset
// volume, two animated angles (tenths of a degree), no touch behaviour of its own.
#include "widgets/lvq/img.h"
#include "widgets/lvq/obj.h"
#include "widgets/lvq/timer.h"

#include <cstdint>

constexpr const char *TURNTABLE_RECORD_PATH = "0:res/media/img_disc_body.png";
constexpr const char *TURNTABLE_MASK_PATH = "0:res/media/img_disc_mask.png";
constexpr const char *TURNTABLE_TONEARM_PATH = "0:res/media/img_disc_tonearm.png";
// The pictures' sizes on the volume; a picture that cannot be read keeps these for the placement.
constexpr lvq::coord_t TURNTABLE_RECORD_SIZE = 240;
constexpr lvq::coord_t TURNTABLE_MASK_SIZE = 234;
constexpr lvq::coord_t TURNTABLE_TONEARM_W = 102;
constexpr lvq::coord_t TURNTABLE_TONEARM_H = 200;
// The tonearm turns about this point of its picture.
constexpr lvq::coord_t TURNTABLE_PIVOT_X = 89;
constexpr lvq::coord_t TURNTABLE_PIVOT_Y = 12;
// The tonearm's place: this far right of the record's centre and below the record's top.
constexpr lvq::coord_t TURNTABLE_TONEARM_DX = 42;
constexpr lvq::coord_t TURNTABLE_TONEARM_DY = 2;

constexpr int32_t TURNTABLE_ARM_REST = 3400;
constexpr int32_t TURNTABLE_ARM_ON_RECORD = 3600;
constexpr uint32_t TURNTABLE_ARM_TIME = 500;   // ms, either way
constexpr uint32_t TURNTABLE_SPIN_PERIOD = 80; // ms per step of the record
constexpr int32_t TURNTABLE_SPIN_STEP = 20;    // 2 degrees: one turn in 14.4 s

class Turntable : public lvq::Obj {
public:
    explicit Turntable(lvq::Obj *parent);
    ~Turntable() override;
    lvq::Res class_event(lvq::Event &e) override;

    int32_t record_angle = 0;
    int32_t tonearm_angle = TURNTABLE_ARM_REST;
    lvq::Timer *spin_timer = nullptr; // paused while the record stands still
    int32_t playing = 0;

    // Where the pictures go, relative to the widget (inclusive areas), and the tonearm's clip.
    lvq::Area record_area() const;
    lvq::Area mask_area() const;
    lvq::Area tonearm_area() const;
    lvq::Area tonearm_clip() const;

private:
    void draw(lvq::DrawCtx *ctx);
    void free_timer();
};

lvq::Obj *turntable_create(lvq::Obj *parent);
// Swings the arm onto the record (500 ms); the record starts turning when the arm lies on it.
void turntable_play(lvq::Obj *turntable);
// Stops the record at once and swings the arm back (500 ms).
void turntable_stop(lvq::Obj *turntable);

// The decoded pictures shared by every turntable (null images when unreadable).
const lvq::ImgDsc *turntable_record_image();
const lvq::ImgDsc *turntable_mask_image();
const lvq::ImgDsc *turntable_tonearm_image();
// Forgets the pictures, so that the next turntable reads the volume again; for tests.
void turntable_forget_pictures();
