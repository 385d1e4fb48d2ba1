#!/usr/bin/env bash
# time_exit.sh O3EDIT [accessible | stalled]: starts O3EDIT with an empty window on the X display
# of the caller (xvfb-run), presses Ctrl+Q once the window is shown and prints the seconds from
# the key to the end of the process ("exit SECONDS"). With "accessible", in a D-Bus session
# (dbus-run-session) with an at-spi bus and Qt's accessibility bridge on, as on a desktop with a
# screen reader, once the registry lists the editor. "stalled" is the same with the at-spi
# registry stopped all along, as a registry that answers late (Qt 6.4 registers with blocking
# calls, each given up 25 s after it began: window/accessibility_bridge.h).
set -euo pipefail
o3edit=$1
mode=${2:-}
# shellcheck source=tests/support/atspi_session.sh
source "$(dirname "$0")/../tests/support/atspi_session.sh"
scratch=$(mktemp -d)
trap 'atspi_end; rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch QT_QPA_PLATFORM=xcb
if [[ -n $mode ]]; then atspi_start "$scratch"; fi
if [[ $mode == stalled ]]; then atspi_stall_registry; fi
"$o3edit" 2>"$scratch/stderr" &
editor=$!
window=$(timeout 60 xdotool search --sync --name '^Orbantis 3 Savegame Editor')
xdotool windowfocus --sync "$window"
if [[ $mode == accessible ]]; then
  for _ in $(seq 50); do [[ -n $(atspi_registered_name "$editor") ]] && break; sleep 0.1; done
  [[ -n $(atspi_registered_name "$editor") ]] || { echo "the accessibility bridge did not register the editor" >&2; exit 1; }
fi
start=$(date +%s%N)
xdotool key ctrl+q
wait "$editor"
end=$(date +%s%N)
echo "exit $(( (end - start) / 1000 ))e-6"
