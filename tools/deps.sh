#!/bin/sh
# Installs the Debian 12 packages that building, running and testing Postmill need.
set -e
SUDO=
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
PACKAGES="g++ cmake ninja-build clang-format pkg-config libgtest-dev qt6-base-dev libcurl4-openssl-dev libzip-dev libxml2-dev libxxhash-dev
  fonts-dejavu-core python3-pyftpdlib vsftpd openssl tidy libxml2-utils python3-feedparser libcpp-httplib-dev
  libhunspell-dev hunspell-cs hunspell-sk hunspell-en-us libsecret-1-dev dbus-daemon dbus-bin gnome-keyring
  libssh2-1-dev libssl-dev openssh-server openssh-client"
missing=
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  $SUDO apt-get update
  # shellcheck disable=SC2086
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
