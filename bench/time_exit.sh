#!/usr/bin/env bash
# time_exit.sh O3EDIT [accessible]: starts O3EDIT with an empty window on the X display of the
# caller (xvfb-run), presses Ctrl+Q once the window is shown and prints the seconds from the key
# to the end of the process. With "accessible", in a D-Bus session (dbus-run-session) with an
# at-spi bus and Qt's accessibility bridge on, as on a desktop with a screen reader.
set -euo pipefail
o3edit=$1
scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch QT_QPA_PLATFORM=xcb
if [[ ${2:-} == accessible ]]; then
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  for _ in $(seq 50); do  # until the bus is there, as a desktop has it before any program starts
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi
"$o3edit" 2>"$scratch/stderr" &
editor=$!
window=$(timeout 60 xdotool search --sync --name '^Orbantis 3 Savegame Editor')
xdotool windowfocus --sync "$window"
if [[ ${2:-} == accessible ]]; then  # the bridge registered the editor: the registry was started for it
  bus=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress)
  registered() {
    dbus-send --bus="${bus//[[:space:]]/}" --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry 2>/dev/null | grep -q true
  }
  for _ in $(seq 50); do registered && break; sleep 0.1; done
  registered || { echo "the accessibility bridge did not register the editor" >&2; exit 1; }
fi
start=$(date +%s%N)
xdotool key ctrl+q
wait "$editor"
end=$(date +%s%N)
echo "$(( (end - start) / 1000 ))e-6"
