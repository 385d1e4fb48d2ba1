#!/usr/bin/env bash
# time_exit.sh O3EDIT [accessible | stalled]: starts O3EDIT with an empty window on the X display
# of the caller (xvfb-run), presses Ctrl+Q once the window is shown and prints the seconds from
# the key to the end of the process. With "accessible", in a D-Bus session (dbus-run-session)
# with an at-spi bus and Qt's accessibility bridge on, as on a desktop with a screen reader.
# "stalled" is the same with the at-spi registry stopped while the editor starts, as a registry
# that answers late: Qt 6.4 registers the editor with a blocking call, and the window takes the
# key only once that call has timed out (25 s after it began).
set -euo pipefail
o3edit=$1
scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch QT_QPA_PLATFORM=xcb
mode=${2:-}
if [[ -n $mode ]]; then
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  for _ in $(seq 50); do  # until the bus is there, as a desktop has it before any program starts
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  bus=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress)
  bus=${bus//[[:space:]]/}
  registered() {
    dbus-send --bus="$bus" --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry 2>/dev/null | grep -q true
  }
fi
if [[ $mode == stalled ]]; then
  dbus-send --bus="$bus" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry \
    org.freedesktop.DBus.Peer.Ping >/dev/null
  registry=$(dbus-send --bus="$bus" --print-reply=literal --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry | awk '{print $2}')
  kill -STOP "$registry"
  trap 'kill -CONT $registry; kill $(jobs -p) 2>/dev/null || true; rm -rf "$scratch"' EXIT
fi
"$o3edit" 2>"$scratch/stderr" &
editor=$!
window=$(timeout 60 xdotool search --sync --name '^Orbantis 3 Savegame Editor')
xdotool windowfocus --sync "$window"
if [[ $mode == accessible ]]; then  # the bridge registered the editor: the registry was started for it
  for _ in $(seq 50); do registered && break; sleep 0.1; done
  registered || { echo "the accessibility bridge did not register the editor" >&2; exit 1; }
fi
start=$(date +%s%N)
xdotool key ctrl+q
wait "$editor"
end=$(date +%s%N)
echo "$(( (end - start) / 1000 ))e-6"
