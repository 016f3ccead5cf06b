#!/bin/sh
# Renders a generated site's main page and one post page with headless Chromium into PNG files,
# at desktop and phone widths, in the light and the dark colour scheme.
#
#   tools/screenshots.sh SITE_FOLDER [OUT_FOLDER]
#
# SITE_FOLDER is a project's main folder after "postmill-cli generate PROJECT --all" (for
# example one made by "postmill-cli new-project"). The pictures go to OUT_FOLDER (default: the
# current folder) as main-desktop.png, main-phone.png, main-desktop-dark.png, post-desktop.png,
# post-phone.png and post-phone-dark.png.
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 SITE_FOLDER [OUT_FOLDER]" >&2
  exit 2
fi
site=$(cd "$1" && pwd)
out=${2:-.}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# shellcheck source=tools/browser.sh
. "$(dirname "$0")/browser.sh"
find_browser
if [ -z "$browser" ]; then
  echo "$0: Chromium is not installed; on Debian: apt-get install chromium" >&2
  exit 1
fi

main="$site/index.html"
post=$(find "$site" -maxdepth 1 -name '[0-9]*-*.html' | sort | head -n 1)
if [ ! -f "$main" ]; then
  echo "$0: $main not found; generate the site first" >&2
  exit 1
fi

profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT INT TERM

# shot PAGE WIDTH HEIGHT NAME [EXTRA FLAG]
shot() {
  browser_shot "$profile" "$1" "$2" "$3" "$out/$4.png" "${5:-}"
  echo "$out/$4.png"
}

shot "$main" 1280 1400 main-desktop
shot "$main" 390 2400 main-phone
shot "$main" 1280 1400 main-desktop-dark --force-dark-mode
if [ -n "$post" ]; then
  shot "$post" 1280 1400 post-desktop
  shot "$post" 390 2200 post-phone
  shot "$post" 390 2200 post-phone-dark --force-dark-mode
fi
