#!/bin/sh
# Builds the Debian package and checks it as a user's machine meets it: lintian, the desktop
# entry, the AppStream file, installing it with apt-get, helpqen --help and a --generate run
# by an ordinary user, and removing it again, which must leave that user's knowledge base.
#
#     tools/check-package.sh [build folder]       (default: build, configured already)
#
# Run as root: it installs and removes the package and makes a user for the run. It leaves
# the machine as it found it, and refuses to start where helpqen is installed already.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
user=helpqen-check

fail() {
    echo "check-package: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "run as root: the package is installed and removed again"
if dpkg-query -W -f='${Status}' helpqen 2>/dev/null | grep -q "install ok installed"; then
    fail "helpqen is installed on this machine already; remove it first (apt-get remove helpqen)"
fi

echo "== the package"
cmake --build "$build" --target package
deb=$(ls "$PWD/$build"/helpqen_*_amd64.deb)
dpkg-deb --field "$deb" Depends

echo "== lintian"
lintian --fail-on error "$deb"

made_user=""
cleanup() {
    status=$?
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq helpqen >/dev/null 2>&1 || true
    [ -z "$made_user" ] || userdel -r "$user" >/dev/null 2>&1 || true
    exit $status
}
trap cleanup EXIT

echo "== apt-get install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"
test -x /usr/bin/helpqen || fail "/usr/bin/helpqen is missing after the install"
for file in /usr/share/man/man1/helpqen.1.gz /usr/share/helpqen/dezizor.mdb /usr/share/icons/hicolor/scalable/apps/helpqen.svg \
    /usr/share/icons/hicolor/48x48/apps/helpqen.png /usr/share/icons/hicolor/256x256/apps/helpqen.png; do
    test -s "$file" || fail "$file is missing after the install"
done
if command -v man >/dev/null; then
    man -w helpqen | grep -q "^/usr/share/man/man1/helpqen.1.gz$" || fail "man helpqen does not find the manual page"
fi

echo "== desktop-file-validate, appstreamcli (the files as installed)"
desktop-file-validate /usr/share/applications/nl.qen.helpqen.desktop
appstreamcli validate --no-net --pedantic /usr/share/metainfo/nl.qen.helpqen.metainfo.xml

if ! id "$user" >/dev/null 2>&1; then
    useradd --create-home --shell /bin/sh "$user"
    made_user=yes
fi
home=$(getent passwd "$user" | cut -d: -f6)
as_user() {
    # What a user's session gives, and no display.
    runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
kb="$home/.local/share/helpqen/dezizor.mdb"
[ ! -e "$kb" ] || fail "$user has a knowledge base already: $kb"

echo "== helpqen as $user"
as_user helpqen --help | grep -q -- "--generate" || fail "helpqen --help does not list --generate"
as_user helpqen --check | grep -qF "Nieuwe, lege kennisbank gemaakt: $kb" || fail "the first start did not say it made $kb"
as_user test -w "$kb" || fail "$kb cannot be written by $user"
site="$home/site"
as_user mkdir -p "$site"
as_user sqlite3 "$kb" "
    INSERT INTO Applicatie (ApplicatieNaam, ApplicatieDatum) VALUES ('Agenda', '2026-01-01');
    INSERT INTO Probleem (ApplicatieID, Probleem, Uitwerking, Oplossing, Datum)
        VALUES (1, 'Afspraken weg', 'Na de update', 'Opnieuw synchroniseren', date('now'));
    INSERT INTO Instellingen (htmldirectory, ftpdirectory, ftp, Verwerking, paginaheader, paginafooter,
                              indexheader, indexfooter)
        VALUES ('$site', '/', 0, '2000-01-01', '<html>', '</html>', '<html>', '</html>');"
as_user helpqen --generate || fail "helpqen --generate failed for $user"
for page in index.html appl1.html qen1.html; do
    test -s "$site/$page" || fail "--generate did not write $site/$page"
done
test -f "$home/.local/state/helpqen/helpqen.LOG" || fail "no log in $home/.local/state/helpqen/"
# The window from its own library: still running when timeout ends it (124), where a library
# that cannot be loaded ends it at once with 1.
window=/usr/lib/x86_64-linux-gnu/helpqen/helpqen-window.so
test -s "$window" || fail "$window is missing after the install"
! readelf -d /usr/bin/helpqen | grep -q "libQt6Widgets" || fail "/usr/bin/helpqen links Qt's widget library"
status=0
as_user env QT_QPA_PLATFORM=offscreen timeout 5 helpqen || status=$?
[ "$status" -eq 124 ] || fail "the window did not start from $window (exit $status)"
for beside in /usr/bin/dezizor.mdb /usr/bin/helpqen.LOG; do
    test ! -e "$beside" || fail "$beside was written beside the program"
done

echo "== apt-get remove"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq helpqen
test ! -e /usr/bin/helpqen || fail "/usr/bin/helpqen is still there after the removal"
test -s "$kb" || fail "the removal took $user's knowledge base $kb"
[ "$(sqlite3 "$kb" "SELECT Probleem FROM Probleem WHERE ProbleemID = 1")" = "Afspraken weg" ] ||
    fail "$user's knowledge base lost its problem at the removal"
echo "check-package: all checks passed"
