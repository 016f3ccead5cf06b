#!/usr/bin/env bash
# Times publishing a made-up blog to a local FTP server: Postmill's first publish and a publish
# with nothing changed, beside `lftp mirror -R --parallel=N` of the same pages to the same server,
# side by side in one run, at each number of connections; then, on loopback, the first publish of
# a large blog over one connection beside `lftp mirror -R --parallel=1`.
#
#   bench/publish.sh [--build DIR] [--posts N] [--connections "4 8"] [--delay-tool PATH]
#                    [--delay MS] [--files N] [--skip-deps]
#
# --build: the build folder holding postmill-cli (default build/); nothing is built here.
# --delay-tool: a script that makes two network namespaces joined by a delaying link
#   (`TOOL up DIR MS` / `TOOL down DIR`, the client at 10.77.0.1 in "pmcli", the server at
#   10.77.0.2 in "pmsrv"); with it the server and the clients run on either side of a link of MS
#   milliseconds each way (default 25, a 50 ms round trip). Without it everything runs on
#   loopback. Needs root.
# --files: the posts of the blog whose first publish over one connection on loopback is timed
#   beside lftp's (default 10000, about as many files; 0 skips it).
# The dependency step installs lftp, pyftpdlib and /usr/bin/time from Debian when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$repo/build
posts=1000
connections="4 8"
delayTool=
delay=25
files=10000
deps=1
while [ $# -gt 0 ]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --posts) posts=$2; shift 2 ;;
        --connections) connections=$2; shift 2 ;;
        --delay-tool) delayTool=$2; shift 2 ;;
        --delay) delay=$2; shift 2 ;;
        --files) files=$2; shift 2 ;;
        --skip-deps) deps=0; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
case $build in /*) ;; *) build=$repo/$build ;; esac
cli=$build/bin/postmill-cli
[ -x "$cli" ] || cli=$(find "$build" -name postmill-cli -type f -perm -u+x 2>/dev/null | head -n 1)
if [ -z "$cli" ] || [ ! -x "$cli" ]; then
    echo "postmill-cli not found under $build: build it first (ninja -C $build postmill-cli)" >&2
    exit 1
fi

if [ "$deps" = 1 ]; then
    missing=()
    command -v lftp >/dev/null || missing+=(lftp)
    /usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null || missing+=(python3-pyftpdlib)
    [ -x /usr/bin/time ] || missing+=(time)
    if [ ${#missing[@]} -gt 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
    fi
fi

out=$here/out/publish
rm -rf "$out"
mkdir -p "$out"
user=bench
password=bench-pw-1
port=2121

if [ -n "$delayTool" ]; then
    "$delayTool" down "$out/link" >/dev/null 2>&1 || true
    "$delayTool" up "$out/link" "$delay" >/dev/null
    host=10.77.0.2
    onServer=(ip netns exec pmsrv)
    onClient=(ip netns exec pmcli)
    where="a link of $delay ms each way"
else
    host=127.0.0.1
    onServer=()
    onClient=()
    where="loopback"
fi
serverPid=
cleanup() {
    [ -n "$serverPid" ] && kill "$serverPid" 2>/dev/null || true
    [ -n "$delayTool" ] && "$delayTool" down "$out/link" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# A fresh, empty server root for each run.
startServer() {
    [ -n "$serverPid" ] && { kill "$serverPid" 2>/dev/null || true; wait "$serverPid" 2>/dev/null || true; }
    rm -rf "$out/root"
    mkdir -p "$out/root/www"
    "${onServer[@]}" /usr/bin/python3 -m pyftpdlib -i "$host" -p "$port" -w -d "$out/root" -u "$user" -P "$password" \
        >"$out/server.log" 2>&1 &
    serverPid=$!
    for _ in $(seq 100); do
        "${onClient[@]}" /usr/bin/python3 -c "import socket; socket.create_connection(('$host', $port), 1)" \
            2>/dev/null && return 0
        sleep 0.1
    done
    echo "the FTP server did not start: $(cat "$out/server.log")" >&2
    exit 1
}

# Wall seconds of a command, run on the client's side.
seconds() {
    /usr/bin/time -f %e -o "$out/time" "${onClient[@]}" "$@" >"$out/last.log" 2>&1 || {
        echo "failed: $*" >&2
        tail -n 20 "$out/last.log" >&2
        exit 1
    }
    cat "$out/time"
}

# Sets INI keys of the [Tform1] section of a project file (Windows-1250, CR LF).
setKeys() {
    /usr/bin/python3 - "$@" <<'EOF'
import sys
path, pairs = sys.argv[1], sys.argv[2:]
text = open(path, 'rb').read().decode('cp1250')
lines = text.split('\r\n')
for pair in pairs:
    key, value = pair.split('=', 1)
    lines = [l for l in lines if not l.startswith(key + '=')]
    lines.insert(lines.index('[Tform1]') + 1, key + '=' + value)
open(path, 'wb').write('\r\n'.join(lines).encode('cp1250'))
EOF
}

corpus=$out/corpus
/usr/bin/python3 "$here/make_corpus.py" "$corpus" "$posts" >/dev/null
home=$corpus/postmill/home
pmp=$home/conf/bench.pmp
site=$corpus/postmill/www
export PM_BENCH_PASSWORD=$password

projectFor() {  # connections
    cp "$home/conf/bench.pmp.orig" "$pmp"
    setKeys "$pmp" "edtFTPADDRESS_Text=$host" "edtPORT_Text=$port" "edtUSER_Text=$user" \
        "rPATHMAIN_Text=/www/" "rCONFPATH_Text=/www/conf/" "rDATAPATH_Text=/www/data/" "rIMGPATH_Text=/www/img/" \
        "chkPASSIVE_Checked=True" "edtCONNECTIONS_Text=$1"
}
pm() { seconds "$cli" --home "$home" "$@"; }
lftpMirror() {  # parallel, local folder
    seconds lftp -c "set ftp:passive-mode on; set net:max-retries 2; set cmd:fail-exit yes; \
open -u $user,$password ftp://$host:$port; mirror -R --parallel=$1 --no-perms $2 /www"
}

echo "machine: $(nproc) cores, $(uname -sr); server: pyftpdlib on $where; $posts posts"
echo "postmill-cli: $cli"
echo "lftp: $(lftp --version | head -n 1)"
projectFor 1
pm generate bench --all --no-run >/dev/null
pageCount=$(find "$site" -type f | wc -l)
echo "site: $pageCount files, $(du -sh "$site" | cut -f1)"
echo
printf '%-12s %-34s %10s\n' connections what seconds
for n in $connections; do
    # Postmill: the send is the difference between a generation run with and without it.
    projectFor "$n"
    generation=$(pm generate bench --all --no-run)
    projectFor "$n"
    startServer
    withSend=$(pm generate bench --all --no-run --send --password-env PM_BENCH_PASSWORD)
    first=$(awk "BEGIN { print $withSend - $generation }")
    sent=$(find "$out/root/www" -type f | wc -l)
    changedGen=$(pm generate bench --changed --no-run)
    # The run without a send left its queue for the next send; a fresh project has none.
    projectFor "$n"
    pm generate bench --all --no-run --send --password-env PM_BENCH_PASSWORD >/dev/null
    noChange=$(pm generate bench --changed --no-run --send --password-env PM_BENCH_PASSWORD)
    noChange=$(awk "BEGIN { print $noChange - $changedGen }")
    # One changed post, the way a sync sends it: the site generated again after the edit, then
    # the sync, which uploads only the pages whose bytes changed (the first sync writes the
    # manifest that later ones compare against).
    pm sync bench --password-env PM_BENCH_PASSWORD >/dev/null
    post=$(find "$corpus/postmill/project/data" -name '*.txt' | sort | tail -n 1)
    printf '<p>One more line.</p>\r\n' >>"$post"
    regenerate=$(pm generate bench --all --no-run)
    oneChanged=$(pm sync bench --password-env PM_BENCH_PASSWORD)
    oneChangedFiles=$(grep -c '^Transfer OK' "$out/last.log" || true)
    startServer
    lftpFirst=$(lftpMirror "$n" "$site")
    lftpAgain=$(lftpMirror "$n" "$site")
    printf '%-12s %-34s %10.2f\n' "$n" "Postmill first publish ($sent files)" "$first"
    printf '%-12s %-34s %10.2f\n' "$n" "lftp mirror -R first" "$lftpFirst"
    printf '%-12s %-34s %10.2f\n' "$n" "Postmill, nothing changed" "$noChange"
    printf '%-12s %-34s %10.2f\n' "$n" "lftp mirror -R, nothing changed" "$lftpAgain"
    printf '%-12s %-34s %10.2f\n' "$n" "Postmill, one post changed: sync ($oneChangedFiles files)" "$oneChanged"
    printf '%-12s %-34s %10.2f\n' "$n" "  and the generation run before it" "$regenerate"
    printf '%-12s %-34s %10.2f\n' "$n" "ratio Postmill / lftp (first)" "$(awk "BEGIN { print $first / $lftpFirst }")"
done

if [ "$files" -gt 0 ]; then
    # Many files over one connection on loopback: the first publish of a blog of that many posts.
    [ -n "$delayTool" ] && { "$delayTool" down "$out/link" >/dev/null 2>&1 || true; }
    delayTool=
    host=127.0.0.1
    onServer=()
    onClient=()
    /usr/bin/python3 "$here/make_corpus.py" "$out/large" "$files" >/dev/null
    home=$out/large/postmill/home
    pmp=$home/conf/bench.pmp
    site=$out/large/postmill/www
    projectFor 1
    pm generate bench --all --no-run >/dev/null
    projectFor 1
    generation=$(pm generate bench --all --no-run)
    projectFor 1
    startServer
    withSend=$(pm generate bench --all --no-run --send --password-env PM_BENCH_PASSWORD)
    sent=$(find "$out/root/www" -type f | wc -l)
    startServer
    lftpMany=$(lftpMirror 1 "$site")
    echo
    echo "loopback, 1 connection, a blog of $files posts:"
    printf '%-12s %-34s %10.2f\n' 1 "Postmill first publish ($sent files)" "$(awk "BEGIN { print $withSend - $generation }")"
    printf '%-12s %-34s %10.2f\n' 1 "lftp mirror -R --parallel=1" "$lftpMany"
fi
