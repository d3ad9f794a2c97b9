#!/bin/sh
# Installs what building, running and testing helpqen needs on Debian 12.
# Run as root, or with sudo available. The DejaVu fonts give the windows a narrow face
# where the classic dialog fonts are missing, so captions fit their design sizes.
set -e
PACKAGES="build-essential cmake ninja-build qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libsodium-dev \
python3-pyftpdlib python3-openssl vsftpd lftp postgresql xvfb xauth openbox x11-utils xdotool curl sqlite3 \
chromium qt6-translations-l10n openssl fonts-dejavu-core fonts-dejavu-extra dpkg-dev lintian desktop-file-utils appstream \
e2fsprogs util-linux mount"
# The clipboard test puts a screenshot on the clipboard of its own X server.
PACKAGES="$PACKAGES xclip"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || true
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
# vsftpd and PostgreSQL start system-wide services on install; the tests run their own.
for s in vsftpd postgresql; do
    $SUDO service "$s" stop >/dev/null 2>&1 || true
done
