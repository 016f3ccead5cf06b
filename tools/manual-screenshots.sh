#!/usr/bin/env bash
# Renews the pictures of the user's manual (data/manual/img/*.png).
#
#   tools/manual-screenshots.sh [BUILD_FOLDER]
#
# Builds nothing: it uses the programs of an existing build (default: build/, that is
# build/bin/postmill and build/bin/postmill-cli). In a temporary folder it makes an application
# home with one demo weblog ("Travel notes", made with "postmill-cli new-project"), writes a few
# posts, categories, links and an English date-names file into it, and then
#   1. starts the window program without a screen (Qt's offscreen platform) with
#      "--screenshots", which saves blog.png and project-*.png of the main window and exits;
#   2. generates the site with "postmill-cli generate --all";
#   3. when Chromium is installed, renders the generated main page and one post page
#      (site-main.png, site-post.png).
# When pngquant is installed the pictures are made smaller with it. The temporary folder is
# removed at the end; set KEEP_DEMO=1 to keep it and see where it is.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
gui=$build/bin/postmill
cli=$build/bin/postmill-cli
out=$root/data/manual/img

for p in "$gui" "$cli"; do
  if [ ! -x "$p" ]; then
    echo "$0: $p not found; build first (cmake -S . -B build -G Ninja && cmake --build build)" >&2
    exit 1
  fi
done

# A readable, stable folder name, since the pictures show the paths: a folder of that name left
# by an earlier run (it holds the marker file) is replaced; any other one is left alone.
tmp=${TMPDIR:-/tmp}/postmill-demo
if [ -e "$tmp/.manual-screenshots" ]; then
  rm -rf "$tmp"
elif [ -e "$tmp" ]; then
  tmp=$(mktemp -d)
fi
mkdir -p "$tmp"
: >"$tmp/.manual-screenshots"
if [ "${KEEP_DEMO:-}" = 1 ]; then
  echo "demo kept in $tmp"
else
  trap 'rm -rf "$tmp"' EXIT INT TERM
fi
home=$tmp/home
site=$tmp/travel
mkdir -p "$home" "$out"

# shellcheck source=tools/demo-project.sh
. "$root/tools/demo-project.sh"
make_demo_project "$cli" "$home" "$site"

# 1. The main window, without a screen. Qt's offscreen platform needs no X server.
rm -f "$out"/blog.png "$out"/project-*.png
QT_QPA_PLATFORM=offscreen timeout 120 "$gui" --home "$home" --screenshots "$out" >/dev/null 2>&1 || {
  echo "$0: the window program failed (see: QT_QPA_PLATFORM=offscreen $gui --home $home --screenshots $out)" >&2
  exit 1
}
ls "$out"/blog.png "$out"/project-*.png

# 2. The site.
"$cli" --home "$home" generate Travel_notes --all --no-run >/dev/null

# 3. The generated pages in a browser, when there is one.
# shellcheck source=tools/browser.sh
. "$root/tools/browser.sh"
find_browser
if [ -n "$browser" ]; then
  shot() { # PAGE WIDTH HEIGHT NAME
    browser_shot "$tmp/profile" "$1" "$2" "$3" "$out/$4.png"
    ls "$out/$4.png"
  }
  shot "$site/index.html" 1100 1500 site-main
  page=$(find "$site" -maxdepth 1 -name '*-spring-in-the-old-town.html' | head -n 1)
  if [ -n "$page" ]; then shot "$page" 1100 1000 site-post; fi
else
  echo "$0: Chromium is not installed; the pictures of the generated site were not renewed" >&2
fi

# Smaller files: 256 colours are plenty for window pictures.
if command -v pngquant >/dev/null 2>&1; then
  for f in "$out"/*.png; do
    pngquant --force --skip-if-larger --quality 70-95 --strip --output "$f" -- "$f" || true
  done
fi
du -ch "$out"/*.png | tail -n 1
