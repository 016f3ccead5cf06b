#!/usr/bin/env bash
# Pictures of the window program as a user sees it: the main window (Blog and Project tabs), the
# image dialog and the setup wizard's pages, at 800x600 and 1400x900, in English and Czech.
#
#   tools/window-screenshots.sh [--install-deps] [BUILD_FOLDER] [OUT_FOLDER]
#
# Builds nothing: it uses build/bin/postmill and build/bin/postmill-cli of an existing build
# (default: build/). The pictures go to OUT_FOLDER (default: BUILD_FOLDER/window-shots) as
# LANG-SIZE-blog.png, LANG-SIZE-project.png, LANG-SIZE-image.png and LANG-wizard-N-PAGE.png.
#
# It makes the demo weblog of tools/demo-project.sh in a temporary home, starts a virtual X
# server (Xvfb, display :78) with the openbox window manager, runs the real program there and
# drives it with xdotool as a user would (keys and the window size), and takes each window with
# xwd and ImageMagick's convert. The tools are Debian packages: xvfb xauth openbox xdotool
# x11-apps imagemagick fonts-dejavu-core; --install-deps installs the missing ones with apt-get.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
install=0
if [ "${1:-}" = --install-deps ]; then
  install=1
  shift
fi
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
out=${2:-$build/window-shots}
gui=$build/bin/postmill
cli=$build/bin/postmill-cli
display=${DISPLAY_NUMBER:-:78}

for p in "$gui" "$cli"; do
  if [ ! -x "$p" ]; then
    echo "$0: $p not found; build first (cmake -S . -B build -G Ninja && cmake --build build)" >&2
    exit 1
  fi
done

# The tools, each with its Debian package. ImageMagick's convert is told apart from other
# programs of that name by its version line.
have_tools() {
  command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xdotool >/dev/null &&
    command -v xwd >/dev/null && convert -version 2>/dev/null | grep -q ImageMagick &&
    [ -d /usr/share/fonts/truetype/dejavu ]
}
if ! have_tools; then
  packages="xvfb xauth openbox xdotool x11-apps imagemagick fonts-dejavu-core"
  if [ "$install" = 1 ]; then
    sudo=
    if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
    $sudo apt-get update
    # shellcheck disable=SC2086
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $packages
  else
    echo "$0: needs the Debian packages $packages (run with --install-deps)" >&2
    exit 1
  fi
fi
if DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "$0: display $display is taken; stop what runs there first" >&2
  exit 1
fi

# A stable, readable folder, since the pictures show the paths: one left by an earlier run (it
# holds the marker file) is replaced; any other one is left alone.
tmp=${TMPDIR:-/tmp}/postmill-window-shots
if [ -e "$tmp/.window-screenshots" ]; then
  rm -rf "$tmp"
elif [ -e "$tmp" ]; then
  tmp=$(mktemp -d)
fi
mkdir -p "$tmp"
: >"$tmp/.window-screenshots"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM
mkdir -p "$out"
out=$(cd "$out" && pwd)

Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do
  if xdotool getdisplaygeometry >/dev/null 2>&1; then break; fi
  sleep 0.1
done
openbox >"$tmp/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# shellcheck source=tools/demo-project.sh
. "$root/tools/demo-project.sh"
home=$tmp/home
make_demo_project "$cli" "$home" "$tmp/travel"
cp "$home/postmill.ini" "$tmp/postmill.ini"

program=
main=
# start LANGUAGE_FILE: the program on the demo home in that language ("" for English); sets
# main to its window.
start() {
  cp "$tmp/postmill.ini" "$home/postmill.ini"
  rm -rf "$home/conf/Travel_notes_2.pmp" "$tmp/travel2"  # what the wizard made last time
  if [ -n "$1" ]; then printf 'lblLANGUAGE_Caption=%s\r\n' "$1" >>"$home/postmill.ini"; fi
  "$gui" --home "$home" >>"$tmp/program.log" 2>&1 &
  program=$!
  main=$(timeout 30 xdotool search --sync --onlyvisible --pid "$program" --name 'Postmill' | head -n 1)
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
}
# The program is ended without its close-time saves, so every run starts from the same files.
stop() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}
keys() {
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.3
  done
}
shot() { # WINDOW NAME
  sleep 0.6
  xwd -silent -id "$1" | convert xwd:- "png:$out/$2.png"
  echo "$out/$2.png"
}
# dialog PATTERN: the program's visible window whose title matches, waiting for it to open.
dialog() {
  local w
  for _ in $(seq 50); do
    w=$(xdotool search --onlyvisible --pid "$program" --name "$1" 2>/dev/null | grep -vx "$main" | head -n 1 || true)
    if [ -n "$w" ]; then
      echo "$w"
      return 0
    fi
    sleep 0.2
  done
  echo "$0: no window \"$1\" opened" >&2
  return 1
}

for lang in en cs; do
  file=
  if [ "$lang" = cs ]; then file=czech.ini; fi
  image='Insert image'
  wizard='Weblog setup wizard'
  if [ "$lang" = cs ]; then
    image='Vložit obrázek'
    wizard='Průvodce vytvořením weblogu'
  fi
  for size in 800x600 1400x900; do
    start "$file"
    xdotool windowsize --sync "$main" "${size%x*}" "${size#*x}"
    shot "$main" "$lang-$size-blog"
    keys ctrl+Tab
    shot "$main" "$lang-$size-project"
    # Back on the Blog tab: a new post, then the editor toolbar's "Image" button by the keyboard.
    keys ctrl+Tab ctrl+n Tab Tab Tab Tab Tab Tab Tab space
    shot "$(dialog "$image")" "$lang-$size-image"
    stop
  done

  # The wizard from "Add project" on the Project tab.
  start "$file"
  keys ctrl+Tab Tab Tab Tab space
  w=$(dialog "$wizard")
  shot "$w" "$lang-wizard-1-welcome"
  keys Return
  xdotool type --delay 20 "Travel notes 2"
  keys Tab Tab
  xdotool type --delay 20 "$tmp/travel2"
  shot "$w" "$lang-wizard-2-main"
  keys Return
  shot "$w" "$lang-wizard-3-ftp"
  keys Return
  shot "$w" "$lang-wizard-4-info"
  stop
done
