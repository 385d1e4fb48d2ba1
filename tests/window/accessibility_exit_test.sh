#!/usr/bin/env bash
# accessibility_exit_test.sh O3EDIT, in an X server and a session bus of its own (xvfb-run,
# dbus-run-session): o3edit with Qt's accessibility bridge on, as on a desktop with a screen
# reader. With the at-spi registry stopped, the window still quits on Ctrl+Q; once the registry
# answers again it lists the editor and its window; with a registry that answers from the
# start, it lists them too.
set -euo pipefail
o3edit=$1
# shellcheck source=tests/support/atspi_session.sh
source "$(dirname "$0")/../support/atspi_session.sh"
scratch=$(mktemp -d)
trap 'atspi_end; rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch QT_QPA_PLATFORM=xcb
title='Orbantis 3 Savegame Editor'
# A guard against a hang, not a measure of speed (bench/exit_benchmarks.cpp measures): a window
# held by a blocking registration takes a key only when the D-Bus call gives up, after 25 s.
guard=20

fail() { echo "$*" >&2; exit 1; }

start_editor() {
  "$o3edit" 2>>"$scratch/stderr" &
  editor=$!
  window=$(timeout 60 xdotool search --sync --name "^$title") || fail "o3edit showed no window"
  xdotool windowfocus --sync "$window"
}

quit_editor() {
  xdotool key ctrl+q
  local status=0
  timeout "$guard" tail --pid="$editor" -s 0.1 -f /dev/null || kill -KILL "$editor"
  wait "$editor" || status=$?
  [[ $status != 137 ]] || fail "o3edit did not quit on Ctrl+Q within $guard s ($1)"
  [[ $status == 0 ]] || { cat "$scratch/stderr" >&2; fail "o3edit ended with status $status ($1)"; }
}

# The editor's window, as the registry lists it, within the guard's time.
expect_registered() {
  local name=
  for _ in $(seq $((guard * 10))); do
    name=$(atspi_registered_name "$editor")
    [[ -z $name ]] || break
    sleep 0.1
  done
  [[ -n $name ]] || fail "the registry does not list o3edit ($1)"
  atspi_window_names "$name" | grep -q "^$title" || fail "the registry lists no window \"$title\" of o3edit ($1)"
}

atspi_start "$scratch"
atspi_stall_registry
start_editor
quit_editor "the registry stopped"

start_editor
atspi_resume_registry
expect_registered "the registry stopped as the editor started"
quit_editor "the registry answering again"

start_editor
expect_registered "the registry answering"
quit_editor "the registry answering"
