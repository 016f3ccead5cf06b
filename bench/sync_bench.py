#!/usr/bin/python3
"""A sync with nothing to do, over a slow link.

bench/sync_bench.py [BUILD] [SIZE...]   (default: build 1000 10000)

For each size it makes a site of that many files (pages in the main and the archive folder, style
sheets, pictures), syncs it once to a local pyftpdlib server without delay, then times REPEAT
(default 3) syncs with nothing changed against the same server answering every command DELAY_MS
(default 50) late, a round trip each, and counts the commands the server received. Everything it
makes lives in bench/out/sync-SIZE/ (git-ignored). Needs Debian's python3-pyftpdlib.
"""

import os
import random
import shutil
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
USER, PASSWORD = "bench", "bench-password"

SERVER = r"""
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, delay, log = sys.argv[1], float(sys.argv[2]) / 1000.0, open(sys.argv[3], "a", buffering=1)

class SlowHandler(FTPHandler):
    # Every reply, the greeting included, comes one round trip late.
    def handle(self):
        self.ioloop.call_later(delay, FTPHandler.handle, self)

    def pre_process_command(self, line, cmd, arg):
        log.write(cmd + "\n")
        self.ioloop.call_later(delay, FTPHandler.pre_process_command, self, line, cmd, arg)

auth = DummyAuthorizer()
auth.add_user(sys.argv[4], sys.argv[5], root, perm="elradfmwMT")
SlowHandler.authorizer = auth
server = FTPServer(("127.0.0.1", int(sys.argv[6])), SlowHandler)
print("ready", flush=True)
server.serve_forever(handle_exit=True)
"""


def make_site(out, n):
    """n files below out/site: 2 style sheets, a tenth pictures, the rest pages."""
    rng = random.Random(n)
    site = os.path.join(out, "site")
    for d in ("archiv", "img", "data", "conf"):
        os.makedirs(os.path.join(site, d), exist_ok=True)
    words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split()
    files = {"default.css": "p { margin: 0 }\r\n" * 40, "print.css": "body { color: #000 }\r\n" * 20}
    pictures = n // 10
    for i in range(pictures):
        files["img/p%05d.jpg" % i] = None
    pages = n - len(files)
    for i in range(pages):
        name = "index.html" if i == 0 else "archiv/%05d.html" % i
        body = " ".join(rng.choice(words) for _ in range(900))
        files[name] = '<html><link rel="stylesheet" href="default.css"><p>%s</p></html>\r\n' % body
    for name, text in files.items():
        path = os.path.join(site, name)
        with open(path, "wb") as f:
            f.write(rng.randbytes(20000) if text is None else text.encode())
    return site


def write_project(home, site, port):
    os.makedirs(os.path.join(home, "conf"), exist_ok=True)
    with open(os.path.join(home, "postmill.ini"), "wb") as f:
        f.write(b"[Tform1]\r\n")
    keys = {
        "pathMAIN_Text": site, "pathCONF_Text": site + "/conf", "pathDATA_Text": site + "/data",
        "pathIMG_Text": site + "/img", "edtFTPADDRESS_Text": "127.0.0.1", "edtPORT_Text": str(port),
        "edtUSER_Text": USER, "rPATHMAIN_Text": "/www/", "rCONFPATH_Text": "/www/conf/",
        "rDATAPATH_Text": "/www/data/", "rIMGPATH_Text": "/www/img/",
    }
    with open(os.path.join(home, "conf", "bench.pmp"), "wb") as f:
        f.write(("[Tform1]\r\n" + "".join("%s=%s\r\n" % kv for kv in keys.items())).encode())


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    # Both servers of a size share the port: the project file, which the sync compares too, stays
    # the same.
    def __init__(self, root, delay_ms, log, port):
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", "-c", SERVER, root, str(delay_ms), log, USER, PASSWORD, str(port)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            sys.exit("the FTP server did not start (is python3-pyftpdlib installed?)")

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def sync(cli, home):
    env = dict(os.environ, PM_BENCH_PASSWORD=PASSWORD)
    start = time.monotonic()
    done = subprocess.run([cli, "--home", home, "sync", "bench", "--password-env", "PM_BENCH_PASSWORD"],
                          env=env, capture_output=True, text=True)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        sys.exit("sync failed (%d): %s%s" % (done.returncode, done.stdout, done.stderr))
    return seconds, done.stdout.strip().splitlines()[-1] if done.stdout.strip() else ""


def main():
    args = sys.argv[1:]
    build = args.pop(0) if args and not args[0].isdigit() else "build"
    sizes = [int(a) for a in args] or [1000, 10000]
    cli = os.path.abspath(os.path.join(build, "bin", "postmill-cli"))
    delay = int(os.environ.get("DELAY_MS", "50"))
    repeat = int(os.environ.get("REPEAT", "3"))
    print("%-7s %-10s %-9s %-8s %s" % ("files", "first (s)", "again (s)", "commands", "received (no-change sync)"))
    for n in sizes:
        out = os.path.join(HERE, "out", "sync-%d" % n)
        shutil.rmtree(out, ignore_errors=True)
        home, root = os.path.join(out, "home"), os.path.join(out, "server")
        os.makedirs(os.path.join(root, "www"))
        port = free_port()
        write_project(home, make_site(out, n), port)
        log = os.path.join(out, "commands.log")

        server = Server(root, 0, os.devnull, port)
        first, _ = sync(cli, home)
        server.stop()

        server = Server(root, delay, log, port)
        best = None
        for _ in range(repeat):
            open(log, "w").close()
            seconds, said = sync(cli, home)
            best = seconds if best is None else min(best, seconds)
        server.stop()
        with open(log) as f:
            commands = [c for c in f.read().split()]
        counts = {}
        for c in commands:
            counts[c] = counts.get(c, 0) + 1
        shown = " ".join("%s %d" % kv for kv in sorted(counts.items()))
        print("%-7d %-10.2f %-9.2f %-8d %s" % (n, first, best, len(commands), shown))
        print("        the sync said: %s" % said)


if __name__ == "__main__":
    main()
