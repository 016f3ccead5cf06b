# shellcheck shell=sh
# Headless Chromium pictures of local pages, for tools/screenshots.sh and
# tools/manual-screenshots.sh; sourced, POSIX sh.

# Sets browser to the Chromium command, or to nothing when none is installed.
find_browser() {
  browser=
  for b in chromium chromium-browser; do
    if command -v "$b" >/dev/null 2>&1; then
      browser=$b
      return 0
    fi
  done
}

# browser_shot PROFILE PAGE WIDTH HEIGHT PNG [EXTRA_FLAG]
# Renders the local file PAGE in a WIDTH x HEIGHT window into PNG. PROFILE is a folder made
# afresh for the picture: nothing cached or remembered between pictures.
browser_shot() {
  rm -rf "$1" && mkdir -p "$1"
  browser_sandbox=
  if [ "$(id -u)" = 0 ]; then browser_sandbox=--no-sandbox; fi
  # shellcheck disable=SC2086
  timeout 120 "$browser" --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$1" $browser_sandbox \
    --hide-scrollbars --window-size="$3,$4" --screenshot="$5" ${6:-} "file://$2" >/dev/null 2>&1
}
