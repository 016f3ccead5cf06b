#!/usr/bin/env bash
# Times publishing a made-up blog to a local FTP or SFTP server: Postmill's first publish, a
# publish with nothing changed and a sync after one changed post, beside `lftp mirror -R
# --parallel=N` of the same pages to the same server, side by side in one run, at each number of
# connections; then, on loopback, the first publish of a large blog over one FTP connection beside
# `lftp mirror -R --parallel=1`.
#
#   bench/publish.sh [--build DIR] [--posts N] [--connections "4 8"] [--protocol "ftp sftp"]
#                    [--delay-tool PATH] [--delay MS] [--files N] [--skip-deps]
#
# --build: the build folder holding postmill-cli (default build/); nothing is built here.
# --protocol: the servers to time, one after the other (default ftp): "ftp" is pyftpdlib, "sftp"
#   Debian's OpenSSH sshd on a port of its own with a host key made for the run, serving SFTP only
#   to a user "postmill-bench" (made when missing) who logs in with a key made for the run;
#   Postmill and lftp both check the server's key against a known-hosts file holding it.
# --delay-tool: a script that makes two network namespaces joined by a delaying link
#   (`TOOL up DIR MS` / `TOOL down DIR`, the client at 10.77.0.1 in "pmcli", the server at
#   10.77.0.2 in "pmsrv"); with it the server and the clients run on either side of a link of MS
#   milliseconds each way (default 25, a 50 ms round trip). Without it everything runs on
#   loopback. Needs root.
# --files: the posts of the blog whose first publish over one connection on loopback is timed
#   beside lftp's (default 10000, about as many files; 0 skips it).
# The dependency step installs lftp, pyftpdlib, openssh-server, openssh-client and /usr/bin/time
# from Debian when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$repo/build
posts=1000
connections="4 8"
protocols=ftp
delayTool=
delay=25
files=10000
deps=1
while [ $# -gt 0 ]; do
    case $1 in
        --build) build=$2; shift 2 ;;
        --posts) posts=$2; shift 2 ;;
        --connections) connections=$2; shift 2 ;;
        --protocol) protocols=$2; shift 2 ;;
        --delay-tool) delayTool=$2; shift 2 ;;
        --delay) delay=$2; shift 2 ;;
        --files) files=$2; shift 2 ;;
        --skip-deps) deps=0; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
case $build in /*) ;; *) build=$repo/$build ;; esac
for protocol in $protocols; do
    case $protocol in ftp | sftp) ;; *) echo "unknown protocol $protocol (ftp or sftp)" >&2; exit 2 ;; esac
done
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
    [ -x /usr/sbin/sshd ] || missing+=(openssh-server)
    [ -x /usr/bin/ssh ] && [ -x /usr/bin/ssh-keygen ] || missing+=(openssh-client)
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
sftpUser=postmill-bench
sftpPort=2222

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
sshdPid=
sftpDir=
cleanup() {
    [ -n "$serverPid" ] && kill "$serverPid" 2>/dev/null || true
    [ -n "$sshdPid" ] && kill "$sshdPid" 2>/dev/null || true
    [ -n "$sftpDir" ] && rm -rf "$sftpDir"
    [ -n "$delayTool" ] && "$delayTool" down "$out/link" >/dev/null 2>&1 || true
}
trap cleanup EXIT

waitForPort() {  # port, what, log
    for _ in $(seq 100); do
        "${onClient[@]}" /usr/bin/python3 -c "import socket; socket.create_connection(('$host', $1), 1)" \
            2>/dev/null && return 0
        sleep 0.1
    done
    echo "the $2 did not start: $(cat "$3")" >&2
    exit 1
}

# A fresh, empty server root for each run; the server's files are found below $serverRoot.
startServer() {  # protocol
    if [ "$1" = sftp ]; then
        [ -n "$sshdPid" ] || startSshd
        find "$serverRoot/www" -mindepth 1 -delete
        return 0
    fi
    [ -n "$serverPid" ] && { kill "$serverPid" 2>/dev/null || true; wait "$serverPid" 2>/dev/null || true; }
    rm -rf "$out/root"
    mkdir -p "$out/root/www"
    serverRoot=$out/root
    "${onServer[@]}" /usr/bin/python3 -m pyftpdlib -i "$host" -p "$port" -w -d "$out/root" -u "$user" -P "$password" \
        >"$out/server.log" 2>&1 &
    serverPid=$!
    waitForPort "$port" "FTP server" "$out/server.log"
}

# OpenSSH's sshd, serving SFTP only to $sftpUser, whose sessions are shut in $sftpDir/root ("/"
# to the clients, as the FTP server's root is). sshd wants every folder above that root owned by
# root and writable by nobody else, which a checkout need not be: it lives below /run.
startSshd() {
    if ! id -u "$sftpUser" >/dev/null 2>&1; then
        # "*": no password login, and not a locked account, for which sshd would refuse keys too.
        useradd --no-create-home --home-dir / --shell /bin/sh --password '*' "$sftpUser"
    fi
    mkdir -p /run/sshd
    sftpDir=$(mktemp -d /run/postmill-bench-sftp.XXXXXX)
    chmod 755 "$sftpDir"
    serverRoot=$sftpDir/root
    mkdir -p "$serverRoot/www"
    chmod 755 "$serverRoot"
    chown "$sftpUser:" "$serverRoot/www"
    ssh-keygen -q -t ed25519 -N '' -C 'postmill bench host' -f "$sftpDir/host_ed25519"
    sshKey=$out/client_ed25519
    rm -f "$sshKey" "$sshKey.pub"
    ssh-keygen -q -t ed25519 -N '' -C 'postmill bench' -f "$sshKey"
    cp "$sshKey.pub" "$sftpDir/authorized_keys"
    chmod 644 "$sftpDir/authorized_keys"
    knownHosts=$out/known_hosts
    echo "[$host]:$sftpPort $(cut -d' ' -f1,2 "$sftpDir/host_ed25519.pub")" >"$knownHosts"
    cat >"$sftpDir/sshd_config" <<EOF
Port $sftpPort
ListenAddress $host
HostKey $sftpDir/host_ed25519
PidFile $sftpDir/sshd.pid
UsePAM no
Subsystem sftp internal-sftp
ForceCommand internal-sftp
ChrootDirectory $serverRoot
AuthorizedKeysFile $sftpDir/authorized_keys
StrictModes no
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin no
AllowUsers $sftpUser
MaxStartups 64
MaxSessions 64
LogLevel INFO
EOF
    "${onServer[@]}" /usr/sbin/sshd -D -e -f "$sftpDir/sshd_config" >"$out/sshd.log" 2>&1 &
    sshdPid=$!
    waitForPort "$sftpPort" "SFTP server" "$out/sshd.log"
}

# Wall seconds of a command, run on the client's side; lastCpu gives its CPU seconds (user and
# system, with those of its children: lftp's ssh).
seconds() {
    /usr/bin/time -f '%e %U %S' -o "$out/time" "${onClient[@]}" "$@" >"$out/last.log" 2>&1 || {
        echo "failed: $*" >&2
        tail -n 20 "$out/last.log" >&2
        exit 1
    }
    cut -d' ' -f1 "$out/time"
}
lastCpu() { awk '{ print $2 + $3 }' "$out/time"; }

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

protocol=ftp
projectFor() {  # connections
    cp "$home/conf/bench.pmp.orig" "$pmp"
    setKeys "$pmp" "edtFTPADDRESS_Text=$host" \
        "rPATHMAIN_Text=/www/" "rCONFPATH_Text=/www/conf/" "rDATAPATH_Text=/www/data/" "rIMGPATH_Text=/www/img/" \
        "chkPASSIVE_Checked=True" "edtCONNECTIONS_Text=$1"
    if [ "$protocol" = sftp ]; then
        setKeys "$pmp" "rgPROTOCOL_ItemIndex=2" "edtPORT_Text=$sftpPort" "edtUSER_Text=$sftpUser" \
            "edtSSHKEY_Text=$sshKey" "edtKNOWNHOSTS_Text=$knownHosts"
    else
        setKeys "$pmp" "edtPORT_Text=$port" "edtUSER_Text=$user"
    fi
}
pm() { seconds "$cli" --home "$home" "$@"; }
# The login for a send: the FTP password from the environment; over SFTP the key, which has no
# passphrase.
login() { [ "$protocol" = sftp ] || echo --password-env PM_BENCH_PASSWORD; }
lftpMirror() {  # parallel, local folder
    if [ "$protocol" = sftp ]; then
        # ssh checks the host key against the run's known-hosts file and never asks.
        seconds lftp -c "set sftp:connect-program 'ssh -a -x -i $sshKey -o UserKnownHostsFile=$knownHosts \
-o StrictHostKeyChecking=yes -o BatchMode=yes'; set net:max-retries 2; set cmd:fail-exit yes; \
open -u $sftpUser, sftp://$host:$sftpPort; mirror -R --parallel=$1 --no-perms $2 /www"
    else
        seconds lftp -c "set ftp:passive-mode on; set net:max-retries 2; set cmd:fail-exit yes; \
open -u $user,$password ftp://$host:$port; mirror -R --parallel=$1 --no-perms $2 /www"
    fi
}

echo "machine: $(nproc) cores, $(uname -sr); servers ($protocols) on $where; $posts posts"
echo "postmill-cli: $cli"
echo "lftp: $(lftp --version | head -n 1)"
case " $protocols " in *" sftp "*) echo "sshd: $(/usr/sbin/sshd -V 2>&1 | head -n 1)" ;; esac
projectFor 1
pm generate bench --all --no-run >/dev/null
pageCount=$(find "$site" -type f | wc -l)
echo "site: $pageCount files, $(du -sh "$site" | cut -f1)"
echo
printf '%-9s %-12s %-40s %10s %8s\n' protocol connections what seconds 'cpu s'
for protocol in $protocols; do
startServer "$protocol"  # before the project is made: the SFTP server's key goes into it
for n in $connections; do
    # Postmill: the send is the difference between a generation run with and without it.
    projectFor "$n"
    generation=$(pm generate bench --all --no-run)
    generationCpu=$(lastCpu)
    projectFor "$n"
    startServer "$protocol"
    withSend=$(pm generate bench --all --no-run --send $(login))
    first=$(awk "BEGIN { print $withSend - $generation }")
    firstCpu=$(awk "BEGIN { print $(lastCpu) - $generationCpu }")
    sent=$(find "$serverRoot/www" -type f | wc -l)
    changedGen=$(pm generate bench --changed --no-run)
    # The run without a send left its queue for the next send; a fresh project has none.
    projectFor "$n"
    pm generate bench --all --no-run --send $(login) >/dev/null
    noChange=$(pm generate bench --changed --no-run --send $(login))
    noChange=$(awk "BEGIN { print $noChange - $changedGen }")
    # One changed post, the way a sync sends it: the site generated again after the edit, then
    # the sync, which uploads only the pages whose bytes changed (the first sync writes the
    # manifest that later ones compare against).
    pm sync bench $(login) >/dev/null
    post=$(find "$corpus/postmill/project/data" -name '*.txt' | sort | tail -n 1)
    printf '<p>One more line.</p>\r\n' >>"$post"
    regenerate=$(pm generate bench --all --no-run)
    oneChanged=$(pm sync bench $(login))
    oneChangedFiles=$(grep -c '^Transfer OK' "$out/last.log" || true)
    # The post back as it was, for the next round.
    /usr/bin/python3 -c "import sys; p = sys.argv[1]; b = open(p, 'rb').read(); \
open(p, 'wb').write(b[:-len(b'<p>One more line.</p>\r\n')])" "$post"
    startServer "$protocol"
    lftpFirst=$(lftpMirror "$n" "$site")
    lftpFirstCpu=$(lastCpu)
    lftpSent=$(find "$serverRoot/www" -type f | wc -l)
    lftpAgain=$(lftpMirror "$n" "$site")
    printf '%-9s %-12s %-40s %10.2f\n' "$protocol" "$n" "Postmill first publish ($sent files)" "$first"
    printf '%-9s %-12s %-40s %10s %8.2f\n' "$protocol" "$n" "  its CPU time (user and system)" "" "$firstCpu"
    printf '%-9s %-12s %-40s %10.2f\n' "$protocol" "$n" "lftp mirror -R first ($lftpSent files)" "$lftpFirst"
    printf '%-9s %-12s %-40s %10s %8.2f\n' "$protocol" "$n" "  its CPU time (user and system)" "" "$lftpFirstCpu"
    printf '%-9s %-12s %-40s %10.2f\n' "$protocol" "$n" "Postmill, nothing changed" "$noChange"
    printf '%-9s %-12s %-40s %10.2f\n' "$protocol" "$n" "lftp mirror -R, nothing changed" "$lftpAgain"
    printf '%-9s %-12s %-40s %10.2f\n' "$protocol" "$n" "Postmill, one post changed: sync ($oneChangedFiles files)" "$oneChanged"
    printf '%-9s %-12s %-40s %10.2f\n' "$protocol" "$n" "  and the generation run before it" "$regenerate"
    printf '%-9s %-12s %-40s %10.2f\n' "$protocol" "$n" "ratio Postmill / lftp (first)" "$(awk "BEGIN { print $first / $lftpFirst }")"
done
done

if [ "$files" -gt 0 ]; then
    # Many files over one connection on loopback: the first publish of a blog of that many posts.
    [ -n "$delayTool" ] && { "$delayTool" down "$out/link" >/dev/null 2>&1 || true; }
    delayTool=
    protocol=ftp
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
    printf '%-9s %-12s %-40s %10.2f\n' ftp 1 "Postmill first publish ($sent files)" "$(awk "BEGIN { print $withSend - $generation }")"
    printf '%-9s %-12s %-40s %10.2f\n' ftp 1 "lftp mirror -R --parallel=1" "$lftpMany"
fi
