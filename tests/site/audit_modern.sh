#!/bin/sh
# Audits a generated site of the modern form as a reader's browser sees it: serves the
# folder (and nothing else: no /favicon.ico) from a plain web server on loopback, runs
# Lighthouse (accessibility, best practices, SEO; phone and desktop) and the Nu HTML Checker
# on its four kinds of page, and takes screenshots at 360 and 1280 px, light and dark.
#
#   audit_modern.sh SITE_DIR OUT_DIR
#
# The tools come from npm and are optional: install them once into a cache folder,
#   npm install --prefix ~/.cache/helpqen-audit lighthouse@12.2.3 vnu-jar axe-core
# (Lighthouse 12.2.3 is the last that runs on Debian 12's Node 20) and Debian's
# default-jre-headless for the checker. HELPQEN_AUDIT_TOOLS names another cache folder.
# Exit 0: every score 100 and no checker error; 1: a goal missed; 77: a tool is missing.
set -u
site=${1:?site folder}
out=${2:?output folder}
tools=${HELPQEN_AUDIT_TOOLS:-$HOME/.cache/helpqen-audit}
lighthouse=$tools/node_modules/.bin/lighthouse
vnu=$tools/node_modules/vnu-jar/build/dist/vnu.jar
chromium=$(command -v chromium || true)
for need in "$lighthouse" "$vnu"; do
    [ -e "$need" ] || { echo "audit: $need is not installed"; exit 77; }
done
for need in node java python3 "$chromium"; do
    command -v "$need" >/dev/null 2>&1 || { echo "audit: $need is not installed"; exit 77; }
done
mkdir -p "$out"
rm -rf "$out/site" && cp -R "$site" "$out/site"

# The four kinds of page: the index, an application page, a problem page, the search page
# with a query.
appl=$(cd "$site" && ls appl*.html | head -n 1)
qen=$(cd "$site" && ls qen*.html | head -n 1)
pages="index.html $appl $qen zoeken.html?q=bon"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$out/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null' EXIT INT TERM
python3 - "$port" <<'PY'
import socket, sys, time
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit(1)
PY

flags="--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking --disable-component-update --disable-sync"
[ "$(id -u)" = 0 ] && flags="$flags --no-sandbox"
status=0
for page in $pages; do
    name=$(echo "$page" | tr '?=' '__')
    for preset in mobile desktop; do
        profile=$(mktemp -d)
        extra=""
        [ $preset = desktop ] && extra="--preset=desktop"
        CHROME_PATH=$chromium "$lighthouse" "http://127.0.0.1:$port/$page" $extra --quiet \
            --only-categories=accessibility,best-practices,seo --output=json --output-path="$out/$name.$preset.json" \
            --chrome-flags="$flags --user-data-dir=$profile" >"$out/$name.$preset.log" 2>&1
        rm -rf "$profile"
        node -e '
            const r = require(process.argv[1]);
            const scores = Object.values(r.categories).map(c => c.id + " " + Math.round(c.score * 100));
            const failed = Object.values(r.audits).filter(a => a.score !== null && a.score < 1 &&
                a.scoreDisplayMode !== "informative" && a.scoreDisplayMode !== "manual").map(a => a.id);
            console.log(process.argv[2] + " " + process.argv[3] + ": " + scores.join(", ") +
                (failed.length ? "; missed: " + failed.join(" ") : ""));
            process.exit(Object.values(r.categories).every(c => c.score === 1) ? 0 : 1);
        ' "$out/$name.$preset.json" "$page" "$preset" || status=1
    done
done

# The checker reads the files as the server sends them.
files=""
for page in $pages; do
    files="$files $site/${page%%\?*}"
done
java -jar "$vnu" --errors-only --format text $files >"$out/vnu.txt" 2>&1
errors=$(grep -c '^Error:' "$out/vnu.txt")
echo "vnu: $errors errors in$files" | sed "s#$site/##g"
[ "$errors" = 0 ] || { sed "s#$site/##g" "$out/vnu.txt"; status=1; }

for width in 360 1280; do
    for scheme in light dark; do
        profile=$(mktemp -d)
        dark=""
        [ $scheme = dark ] && dark="--force-dark-mode --blink-settings=preferredColorScheme=0"
        for page in index.html $appl $qen zoeken.html?q=bon; do
            shot=$(echo "${page%%\?*}" | sed 's/\.html$//')
            "$chromium" $flags $dark --user-data-dir="$profile" --hide-scrollbars --window-size=$width,900 \
                --virtual-time-budget=5000 --screenshot="$out/$shot-$width-$scheme.png" "http://127.0.0.1:$port/$page" \
                >/dev/null 2>&1
        done
        rm -rf "$profile"
    done
done
# The problem page as printed (A4 at 96 dpi), through the browser driver Lighthouse brings.
node -e '
    const puppeteer = require(process.argv[1] + "/node_modules/puppeteer-core");
    (async () => {
        const browser = await puppeteer.launch({ executablePath: process.argv[2], headless: true,
            args: process.argv[3].split(" ").filter(f => f !== "--headless") });
        const page = await browser.newPage();
        await page.setViewport({ width: 794, height: 1123 });
        await page.emulateMediaType("print");
        await page.goto(process.argv[4]);
        await page.screenshot({ path: process.argv[5], fullPage: true });
        await browser.close();
    })().catch(e => { console.error(e.message); process.exit(1); });
' "$tools" "$chromium" "$flags" "http://127.0.0.1:$port/$qen" "$out/${qen%.html}-print.png" || echo "audit: no print screenshot"
echo "screenshots: $(ls "$out"/*.png | wc -l) in $out"
exit $status
