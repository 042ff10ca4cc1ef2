#!/usr/bin/env bash
# The client on a private X display, session bus and accessibility bus, walked by
# arvore_atspi.py through AT-SPI. Everything it starts is stopped when it ends.
# Usage: arvore_atspi.sh PATH/TO/Orvela
set -uo pipefail
orvela=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb dbus-daemon dbus-send xdotool /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is missing (scripts/deps installs it)"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2> /dev/null || { echo "SKIP: python3-pyatspi is missing"; exit 77; }

tmp=$(mktemp -d)
pids=()
stop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$tmp"
}
trap stop EXIT

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3> "$tmp/display" 2> "$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")

dbus-daemon --session --nofork --address="unix:path=$tmp/bus" --print-pid=1 > "$tmp/dbus.pid" 2> "$tmp/dbus.log" &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/bus"
for _ in $(seq 50); do [ -S "$tmp/bus" ] && break; sleep 0.1; done
/usr/libexec/at-spi-bus-launcher --launch-immediately > "$tmp/atspi.log" 2>&1 &
pids+=($!)
# The accessibility bus answers its address once it is up.
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    > /dev/null 2>&1 && break
  sleep 0.1
done

# A home of its own: no recovered form is offered, nothing of the user's is touched.
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/home/.local/share" XDG_CONFIG_HOME="$tmp/home/.config"
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
# The program in a folder of its own whose service cannot be reached: a log-in is refused at
# once, without a network.
mkdir -p "$tmp/programa"
cp "$orvela" "$tmp/programa/Orvela"
: > "$tmp/programa/Local.cfg"
printf '[endpoints]\nlocal=http://127.0.0.1:9/orvela\n' > "$tmp/programa/Orvela.ini"
"$tmp/programa/Orvela" > "$tmp/orvela.log" 2>&1 &
pids+=($!)

/usr/bin/python3 "$here/arvore_atspi.py"
rc=$?
if [ $rc -ne 0 ]; then
  echo "--- client log"; tail -20 "$tmp/orvela.log"
fi
exit $rc
