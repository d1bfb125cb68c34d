#pragma once
// Everything a page needs from lvq, the interface's object layer with the graphics library's semantics.
//
// A page is written as it would be for the library, with the lv_ prefix dropped:
//     lvq::Obj *row = lvq::obj_create(parent);
//     lvq::obj_set_flex_flow(row, lvq::LV_FLEX_FLOW_ROW);
//     lvq::Obj *b = lvq::btn_create(row);
//     lvq::obj_add_event_cb(b, on_click, lvq::LV_EVENT_CLICKED, record);
//     lvq::obj_set_style_bg_color(b, 0xF800, lvq::LV_PART_MAIN | lvq::LV_STATE_CHECKED);
// Objects are deleted only with obj_del (DELETE events first); timers are the core scheduler's
// (timer_create, async_call); lvq::timer_handler() runs input, timers, animations and the layout pass.
// Custom classes derive from Obj (or a stock widget) and override class_event, calling the base first.
// Note: Qt declares a global X11 `Display`; write lvq::Display where `using namespace lvq` is in force.
#include "widgets/lvq/anim.h"
#include "widgets/lvq/app_window.h"
#include "widgets/lvq/color.h"
#include "widgets/lvq/display.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/img.h"
#include "widgets/lvq/indev.h"
#include "widgets/lvq/obj.h"
#include "widgets/lvq/style.h"
#include "widgets/lvq/timer.h"
#include "widgets/lvq/types.h"
#include "widgets/lvq/widgets/bar.h"
#include "widgets/lvq/widgets/button.h"
#include "widgets/lvq/widgets/checkbox.h"
#include "widgets/lvq/widgets/dropdown.h"
#include "widgets/lvq/widgets/image.h"
#include "widgets/lvq/widgets/ime_pinyin.h"
#include "widgets/lvq/widgets/keyboard.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/lvq/widgets/line.h"
#include "widgets/lvq/widgets/list.h"
#include "widgets/lvq/widgets/spinner.h"
#include "widgets/lvq/widgets/switch.h"
#include "widgets/lvq/widgets/textarea.h"
