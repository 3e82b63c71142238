#!/usr/bin/env bash
# The layers as the code must keep them: the forms layer (ui/) knows no program and no
# platform, only platform/ has system conditionals, and a platform reaches the program only
# through its main.cpp. Each rule prints the lines that break it.
set -uo pipefail
root=$1
cd "$root"
failed=0
rule() {  # rule DESCRIPTION OUTPUT
  if [ -n "$2" ]; then echo "broken: $1"; echo "$2"; failed=1; fi
}
sources() { find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null; }

rule "ui/ includes the program or a platform" \
  "$(sources ui | xargs grep -nE '#include "(program|startup|animation|settings|platform)/' || true)"
rule "system conditionals outside platform/" \
  "$(sources ui program startup animation settings tools tests bench fuzz | xargs grep -nE '#if(def|ndef)? .*_WIN32|defined\(_WIN32\)' || true)"
rule "a platform reaches the program other than through its main.cpp" \
  "$(sources platform | grep -v '/main\.cpp$' | xargs grep -nE '#include "(program|startup|animation|settings)/' || true)"
# The program's windows, controls and variables are its own: the forms layer and the back
# ends learn them only from the descriptions and the event table they are given.
program_names='\b(Form1|Form2|Picture1|Timer1|FXImage|FXImage_Mask|PicBuf|PicBuf_Mask|opt_Speed|cmd_OK|cmd_Cancel|Frame1|Phase|TickInterval|MouseArmed|SpeedCode|LastMouse[XY]?|IniPath|Frame2|txt_Pictures|cmd_Browse|cmd_Bundled|chk_CellsWhole|chk_FitBundled|chk_EachScreen)\b|z_palto\.scr'
find_in() {  # find_in PATTERN DIR...: in the tracked files (every file where this is no git checkout)
  local pattern=$1; shift
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then git grep -nE "$pattern" -- "$@"; else grep -rnE "$pattern" "$@"; fi
}
rule "the forms layer names a window, control or variable of the program" "$(find_in "$program_names" ui || true)"
rule "a back end names a window, control or variable of the program" "$(find_in "$program_names" platform || true)"
# Drawing and wiring the controls is the session's and the compositor's business; the
# program's handlers see only the controls' properties.
rule "the program reaches the controls' drawing or wiring faces" \
  "$(sources program startup animation settings | xargs grep -nE '#include "ui/(transition_layer|control_wiring|compositor|blend|session)\.h"' || true)"
rule "the core, the headless platform, the tools or the core's tests include a Qt header" \
  "$(sources ui startup animation settings program platform/headless platform/codecs tools tests/reliability \
       tests/pictures tests/*.cpp tests/*.h | grep -v '^tests/pictures/picture_codecs_test\.cpp$' |
     xargs grep -nE '#include <Q' || true)"
rule "an include root that opens the whole tree" \
  "$(grep -rnE 'include_directories\([^)]*\$\{CMAKE_SOURCE_DIR\}\)' --include='*.cmake' --include=CMakeLists.txt . | grep -v '^./build' || true)"
rule "a suite added through an include that may be missing" \
  "$(grep -rnE 'include\([^)]*OPTIONAL' --include='*.cmake' --include=CMakeLists.txt . | grep -v '^./build' || true)"

[ "$failed" = 0 ] && echo "structure: every rule holds"
exit "$failed"
