#!/usr/bin/env bash
# The demo of scripts/run (scripts/demo/setup): made in the user's data folder on a first start,
# found again after the build tree is removed and made again, moved out of the build tree where an
# earlier scripts/run left it, and never touching a settings file the operator saved.
#
# Each case runs in its own home folder with a stand-in build tree (bin/firmware/default.set).
set -uo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
setup="$top/scripts/demo/setup"
passed=0
failed=0

fail() { echo "  FAILED: $*"; caseFailed=1; }
expect_file() { [[ -f "$1" ]] || fail "no file $1"; }
expect_dir() { [[ -d "$1" ]] || fail "no folder $1"; }
expect_absent() { [[ ! -e "$1" ]] || fail "$1 should not exist"; }
expect_line() { grep -qxF "$2"$'\r' "$1" || fail "$1 has no line '$2'"; }
expect_same() { cmp -s "$1" "$2" || fail "$1 changed"; }

# A fresh home with a build tree; sets the paths the cases use.
fresh() {
  root="$(mktemp -d)"
  export HOME="$root/home"
  unset XDG_CONFIG_HOME XDG_DATA_HOME
  build="$root/src/build"
  make_build
  settings="$HOME/.config/Quilo Instruments/Quilo16_Desk/Quilo16_Desk_Settings.txt"
  demo="$HOME/.local/share/Quilo Instruments/Quilo16_Desk"
}
make_build() {
  mkdir -p "$build/bin/firmware"
  echo "default parameters" >"$build/bin/firmware/default.set"
}
run_setup() { "$setup" "$build" >/dev/null || fail "setup exited with $?"; }

# The demo settings of the scripts/run that kept its demo folder in the build tree.
old_demo_settings() {
  local text
  text="$(<"$top/scripts/demo/Quilo16_Desk_Settings.txt.in")"
  text="${text//@FIRMWARE@/"$build/bin/firmware"}"
  text="${text//@DEMO@/"$build/demo"}"
  mkdir -p "$(dirname "$settings")"
  printf '%s\n\n' "$text" | sed 's/$/\r/' >"$settings"
}

case_first_start_makes_the_demo_in_the_data_folder() {
  run_setup
  expect_dir "$demo/ListMode"
  expect_dir "$demo/MCA"
  expect_file "$demo/default.set"
  expect_line "$settings" "$demo/default.set"
  expect_line "$settings" "$demo/ListMode/"
  expect_line "$settings" "$demo/MCA/"
  expect_line "$settings" "$build/bin/firmware/RevBCD/quilo16_comm.bin"
  expect_absent "$build/demo"
  # The file ends with the empty line after its last section, every line with CR LF.
  [[ "$(tail -c 5 "$settings" | od -An -c | tr -d ' ')" == '0\r\n\r\n' ]] || fail "file end"
}

case_runs_survive_removing_the_build_tree() {
  run_setup
  cp "$settings" "$root/settings.before"
  echo run >"$demo/MCA/Data0001_mod00.mca"
  echo saved >"$demo/default.set"
  rm -rf "$build"
  make_build
  run_setup
  expect_same "$settings" "$root/settings.before"
  [[ "$(<"$demo/MCA/Data0001_mod00.mca")" == run ]] || fail "recorded run lost"
  [[ "$(<"$demo/default.set")" == saved ]] || fail "saved parameter file replaced"
}

case_removed_demo_folders_are_made_again() {
  run_setup
  rm -rf "$demo"
  run_setup
  expect_dir "$demo/ListMode"
  expect_dir "$demo/MCA"
  expect_file "$demo/default.set"
}

case_earlier_demo_in_the_build_tree_moves_out() {
  old_demo_settings
  mkdir -p "$build/demo/MCA" "$build/demo/ListMode"
  echo run >"$build/demo/MCA/Data0007_mod00.mca"
  echo events >"$build/demo/ListMode/Data0008_mod00.bin"
  echo saved >"$build/demo/default.set"
  run_setup
  [[ "$(<"$demo/MCA/Data0007_mod00.mca")" == run ]] || fail "MCA run not moved"
  [[ "$(<"$demo/ListMode/Data0008_mod00.bin")" == events ]] || fail "list-mode run not moved"
  [[ "$(<"$demo/default.set")" == saved ]] || fail "saved parameter file not moved"
  expect_absent "$build/demo"
  expect_line "$settings" "$demo/MCA/"
  grep -qF "$build/demo" "$settings" && fail "settings still point into the build tree"
}

case_earlier_demo_whose_folders_are_gone_is_rewritten() {
  old_demo_settings
  run_setup
  expect_line "$settings" "$demo/ListMode/"
  expect_line "$settings" "$demo/default.set"
  expect_dir "$demo/MCA"
}

case_earlier_demo_with_namesakes_keeps_both() {
  old_demo_settings
  mkdir -p "$build/demo/MCA" "$demo/MCA"
  echo old >"$build/demo/MCA/Data0001_mod00.mca"
  echo new >"$demo/MCA/Data0001_mod00.mca"
  run_setup
  [[ "$(<"$demo/MCA/Data0001_mod00.mca")" == new ]] || fail "namesake replaced"
  [[ "$(<"$build/demo/MCA/Data0001_mod00.mca")" == old ]] || fail "namesake lost"
}

case_operators_own_settings_are_left_alone() {
  old_demo_settings
  sed -i 's/^ 10\r$/ 60\r/' "$settings" # the operator changed the run time and saved
  cp "$settings" "$root/settings.before"
  mkdir -p "$build/demo/MCA"
  echo run >"$build/demo/MCA/Data0001_mod00.mca"
  run_setup
  expect_same "$settings" "$root/settings.before"
  expect_file "$build/demo/MCA/Data0001_mod00.mca"
  expect_absent "$demo"
}

case_xdg_folders_when_absolute() {
  export XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data"
  run_setup
  expect_file "$root/config/Quilo Instruments/Quilo16_Desk/Quilo16_Desk_Settings.txt"
  expect_dir "$root/data/Quilo Instruments/Quilo16_Desk/MCA"
  export XDG_CONFIG_HOME="relative/config" XDG_DATA_HOME="relative/data"
  rm -rf "$root/config"
  (cd "$root" && "$setup" "$build" >/dev/null) || fail "setup exited with $?"
  expect_file "$settings"
  expect_dir "$demo/MCA"
  expect_absent "$root/relative"
}

for name in $(declare -F | awk '{print $3}' | grep '^case_'); do
  caseFailed=0
  fresh
  echo "${name#case_}"
  "$name"
  rm -rf "$root"
  if [[ $caseFailed -eq 0 ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
