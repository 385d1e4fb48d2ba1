# shellcheck shell=bash
# Sourced by the scripts that start o3edit on an accessibility bus of their own, as on a desktop
# with a screen reader; they run in an X server and a session bus of their own (xvfb-run,
# dbus-run-session) and call atspi_end as they leave.

# atspi_start FOLDER: the at-spi bus, there before any program starts, its socket in FOLDER (a
# private one, not another session's of the same display number), and Qt's bridge on; sets
# atspi_bus.
atspi_start() {
  export XDG_RUNTIME_DIR=$1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  local _
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  atspi_bus=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress)
  atspi_bus=${atspi_bus//[[:space:]]/}
}

atspi_call() { dbus-send --bus="$atspi_bus" --print-reply "$@"; }

atspi_pid_of() {
  dbus-send --bus="$atspi_bus" --print-reply=literal --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetConnectionUnixProcessID "string:$1" | awk '{print $2}'
}

# The registry started and its process stopped, as a registry that answers late; sets
# atspi_registry.
atspi_stall_registry() {
  atspi_call --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry org.freedesktop.DBus.Peer.Ping >/dev/null
  atspi_registry=$(atspi_pid_of org.a11y.atspi.Registry)
  kill -STOP "$atspi_registry"
}

atspi_resume_registry() { kill -CONT "$atspi_registry"; }

# atspi_registered_name PID: the bus name of the accessibility tree the registry lists for the
# process PID; nothing while it lists none.
atspi_registered_name() {
  local name
  for name in $(atspi_call --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
                  org.a11y.atspi.Accessible.GetChildren | grep -o '":[0-9.]*"' | tr -d '"'); do
    if [[ $(atspi_pid_of "$name") == "$1" ]]; then
      echo "$name"
      return
    fi
  done
}

# atspi_window_names NAME: the names of the windows in the tree that bus name NAME serves, a line each.
atspi_window_names() {
  local path
  for path in $(atspi_call --dest="$1" /org/a11y/atspi/accessible/root org.a11y.atspi.Accessible.GetChildren |
                  sed -n 's/.*object path "\(.*\)"/\1/p'); do
    atspi_call --dest="$1" "$path" org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:Name |
      sed -n 's/.*string "\(.*\)"$/\1/p'
  done
}

# A stopped registry goes on first, so that everything started here can end.
atspi_end() {
  if [[ -n ${atspi_registry:-} ]]; then kill -CONT "$atspi_registry" 2>/dev/null || true; fi
  local jobs
  jobs=$(jobs -p)
  # shellcheck disable=SC2086  # one pid a word
  if [[ -n $jobs ]]; then kill $jobs 2>/dev/null || true; fi
}
