#!/usr/bin/env bash
# Times a full generation run of postmill-cli and, when hugo is on PATH, Hugo building the
# equivalent site from the same posts, side by side in one run; then the site check of the
# generated site.
#
#   bench/run.sh [BUILD_DIR] [N ...]
#
# BUILD_DIR defaults to build/ (relative to the repository); nothing is built here. N defaults to
# 1000 10000 50000. Corpora are made once by make_corpus.py and cached under bench/out/.
# REPEAT=k (default 3) runs every clean measurement k times, the two programs taking turns, and
# keeps the fastest of each. KEEP=1 keeps the generated sites under bench/out/runs/.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=${1:-build}
[ $# -gt 0 ] && shift
case $build in /*) ;; *) build=$repo/$build ;; esac
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000 10000 50000)
repeat=${REPEAT:-3}
seed=${SEED:-20240501}
out=$here/out
runs=$out/runs

cli=$build/bin/postmill-cli
[ -x "$cli" ] || cli=$(find "$build" -name postmill-cli -type f -perm -u+x 2>/dev/null | head -n 1)
if [ -z "$cli" ] || [ ! -x "$cli" ]; then
    echo "postmill-cli not found under $build: build it first (ninja -C $build postmill-cli)" >&2
    exit 1
fi

TIME=/usr/bin/time
if [ ! -x "$TIME" ]; then
    echo "/usr/bin/time is missing; it measures each run's time and memory. Install the Debian package \"time\"" >&2
    echo "first (apt-get install -y time), then run the benchmark again." >&2
    exit 1
fi

floor=${FLOOR:-$build/bin/postmill-bench-floor}
if [ ! -x "$floor" ]; then
    echo "postmill-bench-floor not found under $build: measuring without the floors (ninja -C $build postmill-bench-floor)"
    floor=
fi

hugo=$(command -v hugo || true)
if [ -z "$hugo" ]; then
    echo "hugo is not on PATH: measuring Postmill only (apt-get install -y hugo for the comparison)"
fi

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(uname -sr)"
echo "postmill-cli: $cli"
[ -n "$hugo" ] && echo "hugo: $("$hugo" version | head -n 1)"

mkdir -p "$out"
# Every clean run writes into a folder of its own, and the sites are deleted only when the whole
# benchmark is over. An ext4 file system without a journal does not reuse an inode for a minute
# after its file was deleted (after a sync; longer before) and passes over such inodes one by one
# when it makes new files, so creating files right after a mass deletion is far slower, whichever
# program runs. After deleting, the benchmark therefore waits that minute out.
deletedAt=0
[ -f "$out/.deleted" ] && deletedAt=$(stat -c %Y "$out/.deleted")
if [ -d "$runs" ]; then
    echo "removing the sites of an earlier benchmark ($runs)"
    rm -rf "$runs"
    deletedAt=$(date +%s)
fi
for n in "${sizes[@]}"; do
    corpus=$out/corpus-$n
    stamp="seed=$seed $(sha1sum "$here/make_corpus.py" | cut -d' ' -f1)"
    if [ ! -f "$corpus/.stamp" ] || [ "$(cat "$corpus/.stamp")" != "$stamp" ]; then
        echo "making the corpus of $n posts..."
        [ -d "$corpus" ] && deletedAt=$(date +%s)
        python3 "$here/make_corpus.py" "$corpus" "$n" --seed "$seed" >/dev/null
        echo "$stamp" >"$corpus/.stamp"
    fi
    # A site left in the corpus by hand or by an interrupted run.
    if [ -d "$corpus/postmill/www" ] && [ ! -L "$corpus/postmill/www" ] && [ -n "$(ls -A "$corpus/postmill/www")" ]; then
        rm -rf "$corpus/postmill/www"
        mkdir "$corpus/postmill/www"
        deletedAt=$(date +%s)
    fi
done
sync
wait=$((deletedAt + 61 - $(date +%s)))
if [ "$wait" -gt 0 ]; then
    echo "waiting ${wait} s: files were deleted just now (see the comment in bench/run.sh)"
    sleep "$wait"
fi
mkdir -p "$runs"
cleanup() {
    if [ "${KEEP:-0}" != 1 ]; then
        rm -rf "$runs"
        touch "$out/.deleted"
    fi
}
trap cleanup EXIT
echo

results=$out/results.tsv
: >"$results"

# measure LABEL N COMMAND...: runs the command, appends "label n wall cpu peakKB" to
# results.tsv; a failing command stops the benchmark with the end of its output. OK_STATUS (default
# 0) is the highest exit status that counts as success: the site check exits with 1 when it finds
# errors, and the corpus has some (its pictures are only linked, and its drafts fill the main page).
measure() {
    local label=$1 n=$2 status=0
    shift 2
    "$TIME" -f "%e %U %S %M" -o "$out/time.txt" "$@" >"$out/last.log" 2>&1 || status=$?
    if [ "$status" -gt "${OK_STATUS:-0}" ]; then
        echo "$label failed for N=$n; the end of its output:" >&2
        tail -n 20 "$out/last.log" >&2
        exit 1
    fi
    # time writes "Command exited with non-zero status N" before its figures then.
    awk -v l="$label" -v n="$n" '/^[0-9]/ { printf "%s %s %.2f %.2f %d\n", l, n, $1, $2 + $3, $4 }' "$out/time.txt" >>"$results"
}

# best LABEL N: the fastest wall time of the label's runs, with its CPU time and the largest peak.
best() {
    awk -v l="$1" -v n="$2" '$1 == l && $2 == n {
        if (w == "" || $3 < w) { w = $3; c = $4 }
        if ($5 > m) m = $5
    } END { if (w != "") printf "%s %s %s %s %s\n", l, n, w, c, m }' "$results"
}

summary=$out/summary.tsv
: >"$summary"
for n in "${sizes[@]}"; do
    corpus=$out/corpus-$n
    pm=$corpus/postmill
    echo "N = $n"
    for ((r = 1; r <= repeat; r++)); do
        # A clean run: an empty output folder and the project file as made (a run adds change keys).
        site=$runs/postmill-$n-$r
        mkdir -p "$site"
        rm -rf "$pm/www"
        ln -s "$site" "$pm/www"
        cp "$pm/home/conf/bench.pmp.orig" "$pm/home/conf/bench.pmp"
        sync
        measure postmill "$n" "$cli" --home "$pm/home" generate bench --all --no-run
        if [ -n "$hugo" ]; then
            sync
            measure hugo "$n" "$hugo" --quiet -s "$corpus/hugo" -d "$runs/hugo-$n-$r" --cacheDir "$runs/hugo-cache-$n-$r"
        fi
    done
    # A second run over the unchanged site of the last clean run: nothing needs rewriting.
    sync
    measure postmill-again "$n" "$cli" --home "$pm/home" generate bench --all --no-run
    # The floors: reading the posts alone, and reading them and writing a site of the same files
    # (names and sizes of the last clean run's) into an empty folder.
    if [ -n "$floor" ]; then
        find "$runs/postmill-$n-$repeat" -type f -printf '%P\t%s\n' >"$out/site-files.txt"
        for ((r = 1; r <= repeat; r++)); do
            sync
            measure floor-read "$n" "$floor" read "$pm/project/data"
            mkdir -p "$runs/floor-$n-$r"
            sync
            measure floor-write "$n" "$floor" write "$pm/project/data" "$out/site-files.txt" "$runs/floor-$n-$r"
        done
    fi
    # The site check over the same site: every page and feed read and checked, without the record
    # of an earlier check in the home; then again with the record the last one left.
    for ((r = 1; r <= repeat; r++)); do
        rm -rf "$pm/home/site-checks"
        sync
        OK_STATUS=1 measure postmill-check "$n" "$cli" --home "$pm/home" check bench
    done
    for ((r = 1; r <= repeat; r++)); do
        OK_STATUS=1 measure postmill-recheck "$n" "$cli" --home "$pm/home" check bench
    done
    rm -f "$pm/www"
    for label in postmill postmill-again postmill-check postmill-recheck floor-read floor-write hugo; do
        line=$(best "$label" "$n")
        [ -z "$line" ] && continue
        echo "$line" >>"$summary"
        echo "$line" | awk '{ printf "  %-15s wall %7.2f s  cpu %7.2f s  peak %7.1f MB\n", $1, $3, $4, $5 / 1024 }'
    done
    printf '  %-15s %d files, %s\n' "postmill site" "$(find "$runs/postmill-$n-$repeat" -type f | wc -l)" \
        "$(du -sh --apparent-size "$runs/postmill-$n-$repeat" | cut -f1)"
    [ -n "$hugo" ] && printf '  %-15s %d files, %s\n' "hugo site" "$(find "$runs/hugo-$n-$repeat" -type f | wc -l)" \
        "$(du -sh --apparent-size "$runs/hugo-$n-$repeat" | cut -f1)"
    echo
done

# The table: both programs side by side, the ratios, and the growth of the time per post.
awk -v sizes="${sizes[*]}" '
    { wall[$1, $2] = $3; cpu[$1, $2] = $4; mem[$1, $2] = $5 / 1024; have[$1] = 1 }
    function r(a, b) { return b > 0 ? sprintf("%.3f", a / b) : "-" }
    END {
        n = split(sizes, N, " ")
        printf "%8s | %-26s | %-26s | %-34s | %-34s", "", "Postmill, clean run", "Postmill, unchanged run", "Postmill, site check (/ clean)", "Postmill, repeat check (/ clean)"
        if (have["floor-write"]) printf " | %-37s", "Floor: read / write, run / floor"
        if (have["hugo"]) printf " | %-26s | %s", "Hugo", "Postmill / Hugo"
        printf "\n%8s | %8s %8s %8s | %8s %8s %8s | %8s %8s %8s %7s | %8s %8s %8s %7s", "posts", "wall s", "cpu s", "peak MB", "wall s", "cpu s", "peak MB", "wall s", "cpu s", "peak MB", "wall", "wall s", "cpu s", "peak MB", "wall"
        if (have["floor-write"]) printf " | %8s %8s %9s %9s", "read s", "write s", "clean", "unchanged"
        if (have["hugo"]) printf " | %8s %8s %8s | %7s %7s %7s", "wall s", "cpu s", "peak MB", "wall", "cpu", "memory"
        printf "\n"
        for (i = 1; i <= n; i++) {
            k = N[i]
            line = sprintf("%8d | %8.2f %8.2f %8.1f | %8.2f %8.2f %8.1f | %8.2f %8.2f %8.1f %7s", k, wall["postmill", k], cpu["postmill", k], mem["postmill", k], wall["postmill-again", k], cpu["postmill-again", k], mem["postmill-again", k], wall["postmill-check", k], cpu["postmill-check", k], mem["postmill-check", k], r(wall["postmill-check", k], wall["postmill", k]))
            line = line sprintf(" | %8.2f %8.2f %8.1f %7s", wall["postmill-recheck", k], cpu["postmill-recheck", k], mem["postmill-recheck", k], r(wall["postmill-recheck", k], wall["postmill", k]))
            if (have["floor-write"]) {
                line = line sprintf(" | %8.2f %8.2f %9s %9s", wall["floor-read", k], wall["floor-write", k], r(wall["postmill", k], wall["floor-write", k]), r(wall["postmill-again", k], wall["floor-read", k]))
            }
            if (have["hugo"]) {
                line = line sprintf(" | %8.2f %8.2f %8.1f | %7s %7s %7s", wall["hugo", k], cpu["hugo", k], mem["hugo", k], r(wall["postmill", k], wall["hugo", k]), r(cpu["postmill", k], cpu["hugo", k]), r(mem["postmill", k], mem["hugo", k]))
            }
            print line
        }
        if (n >= 2) {
            a = N[1]; b = N[n]
            printf "\ntime per post from %d to %d posts (growth: time per post at %d / at %d):\n", a, b, b, a
            split("postmill postmill-again postmill-check postmill-recheck hugo", T, " ")
            for (t = 1; t <= 5; t++) {
                if (!have[T[t]]) continue
                pa = wall[T[t], a] / a * 1e6; pb = wall[T[t], b] / b * 1e6
                ca = cpu[T[t], a] / a * 1e6; cb = cpu[T[t], b] / b * 1e6
                printf "  %-15s wall %7.1f -> %7.1f us (x%.2f)   cpu %7.1f -> %7.1f us (x%.2f)\n", T[t], pa, pb, (pa > 0 ? pb / pa : 0), ca, cb, (ca > 0 ? cb / ca : 0)
            }
        }
    }' "$summary"
