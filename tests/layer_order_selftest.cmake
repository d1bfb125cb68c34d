# Runs layer_order.cmake on a small tree with known faults: it must fail and name exactly those
# faults (file:line and both layers), and nothing that the layer order allows.
# Usage: cmake -DCHECK=<layer_order.cmake> -DWORK=<scratch dir> -P layer_order_selftest.cmake
set(tree "${WORK}/layer_order_fixture")
file(REMOVE_RECURSE "${tree}")

# Allowed: same layer, lower layers, values and model both ways, system headers, unknown folders.
file(WRITE "${tree}/base/lang.h" [=[
#pragma once
#include <model/app_state.h>
]=])
file(WRITE "${tree}/link/transport.cpp" [=[
#include "link/transport.h"
#include "platform/sem.h"
#include "base/lang.h"
#include "lvq/obj.h"
]=])
file(WRITE "${tree}/values/names.cpp" [=[
#include "model/param.h"
]=])
file(WRITE "${tree}/model/param.cpp" [=[
#include "values/value_type.h"
#include "link/frame.h"
]=])
file(WRITE "${tree}/app/core/supervision.cpp" [=[
#include "app/core/cmdline.h"
#include "model/app_state.h"
]=])
file(WRITE "${tree}/widgets/lvq/widgets/label.cpp" [=[
#include "widgets/lvq/obj.h"
#include "base/lang.h"
]=])
file(WRITE "${tree}/app/app_main.cpp" [=[
#include "pages/pages.h"
#include "system/nav_bar.h"
#include "app/core/supervision.h"
]=])

# Faults. Brackets, semicolons and a backslash before an include must not shift its line number.
file(WRITE "${tree}/link/link_udp.cpp" [=[
#include "link/transport.h"
static const char *s = "a;b[c\\";
int t[2];

#include "model/app_state.h"
]=])
file(WRITE "${tree}/model/names.cpp" [=[
  #  include "app/core/cmdline.h"
]=])
file(WRITE "${tree}/app/core/cmdline.cpp" [=[
#include "widgets/lvq/obj.h"
]=])
file(WRITE "${tree}/widgets/lvq/obj.cpp" [=[
#include "widgets/text_cut.h"
]=])
file(WRITE "${tree}/widgets/text_entry.cpp" [=[
#include "widgets/lvq/display.h"
#include "system/page_manager.h"
]=])
file(WRITE "${tree}/system/page_placeholders.cpp" [=[
#include "pages/input_page.h"
#include "app/app_main.h"
]=])
# Written relative to the including file, found beside it like the compiler does.
file(WRITE "${tree}/platform/gui/native_edit.cpp" [=[
#include "../../widgets/ui_toolkit.h"
]=])
file(WRITE "${tree}/widgets/ui_toolkit.h" "#pragma once\n")

set(expected
  "app/core/cmdline.cpp:1: app/core includes \"widgets/lvq/obj.h\" of the higher layer widgets/lvq"
  "link/link_udp.cpp:5: link includes \"model/app_state.h\" of the higher layer model"
  "model/names.cpp:1: model includes \"app/core/cmdline.h\" of the higher layer app/core"
  "platform/gui/native_edit.cpp:1: platform includes \"../../widgets/ui_toolkit.h\" of the higher layer widgets"
  "system/page_placeholders.cpp:1: system includes \"pages/input_page.h\" of the higher layer pages"
  "system/page_placeholders.cpp:2: system includes \"app/app_main.h\" of the higher layer app"
  "widgets/lvq/obj.cpp:1: widgets/lvq includes \"widgets/text_cut.h\" of the higher layer widgets"
  "widgets/text_entry.cpp:2: widgets includes \"system/page_manager.h\" of the higher layer system")

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -P "${CHECK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "layer_order passed a tree with faults:\n${out}${err}")
endif()

get_filename_component(tree_abs "${tree}" ABSOLUTE)
string(REPLACE "${tree_abs}/" "" err "${err}")
string(REGEX MATCHALL "[^\n]+: [^\n]+ of the higher layer [^\n]+" found "${err}")
list(SORT found)
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " want "${expected}")
  string(REPLACE ";" "\n  " got "${found}")
  message(FATAL_ERROR "layer_order reported\n  ${got}\ninstead of\n  ${want}\nfull output:\n${err}")
endif()
file(REMOVE_RECURSE "${tree}")
