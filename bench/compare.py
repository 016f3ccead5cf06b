#!/usr/bin/env python3
"""Runs two builds of postmill-cli over the benchmark corpus in ten setting variants and compares
what they leave: every generated file, the log and queue they print, the project file and the
send list, and which files each run wrote.

    compare.py OLD_CLI NEW_CLI [--posts N] [--variants a,b,...] [--keep]

For every variant each program makes five runs in turn on a site of its own:

    fresh     generate --all into an empty main folder
    changed   three posts edited, the change keys set to them, generate --changed
    again     generate --all over the unchanged site (nothing is to be written)
    tampered  pages altered on disk with their size and modification time kept, generate --all
    repeat    generate --all again, nothing changed since the run over every page before it

After each run the trees must be equal byte for byte, and so must the printed output (log lines
and the queue), the exit status, the project file and send_ftp.txt; the set of files that the run
wrote (changed inode, size, time or bytes) must be the same as well, feeds aside. The time a feed
takes from the clock and the main page's stamp (the program's version and the time of its file)
are the only texts replaced before comparing. The results of OLD_CLI are kept under
bench/out/compare-N/old-<hash of the program>/, so a second comparison with the same old program
runs only the new one. Exit status 0 when everything is equal, 1 otherwise.

Only the Python standard library is used.
"""

import argparse
import datetime
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = "20240501"

TEXT_TEMPLATE = ("<html><head><meta charset=\"<!-- %CHARSET% -->\"><meta name=\"keywords\" "
                 "content=\"<!-- %KEYWORDS% -->\"></head>\n<body>\n<h1>Zápisník – text</h1>\n"
                 "<!-- %CONTENT% -->\n<p><img src=\"<!-- %IMG% -->logo.png\"></p>\n</body></html>\n")

# name: settings to change (key, value); "@conf/" is the corpus's conf folder.
VARIANTS = {
    "base": {},
    "iso": {"rgCHARSET_ItemIndex": "1"},
    "utf8": {"rgCHARSET_ItemIndex": "2", "chkFULLRSS_Checked": "True"},
    "breaks": {"rgPARAGRAPH_ItemIndex": "0"},
    "raw": {"rgPARAGRAPH_ItemIndex": "2", "edtLENGHTPOST_Text": "0", "edtPEREX_Text": "40"},
    "names": {"chkSEOCATEG_Checked": "False", "chkSEOANO_Checked": "False", "edtSEPARATOR_Text": "_",
              "dirPATHARCHIVES_Text": "arch-old/"},
    "limited": {"chkLISTARCH_Checked": "False", "edtARCH_Text": "5", "chkCOUNTOFPOSTS_Checked": "False",
                "chkFULLLIST1_Checked": "True", "chkFULLLIST2_Checked": "True", "edtPOSTCOMP_Text": "200"},
    "text": {"edtTXTTEMPLATE_Text": "@conf/text.html", "chkASCII_Checked": "True", "rgCHARSET_ItemIndex": "1",
             "chkFULLRSS_Checked": "True"},
    "nocat": {"chkUSECATEGORY_Checked": "False", "chkSEO_Checked": "False"},
    "flat": {"dirPATHARCHIVES_Text": "", "rgCHARSET_ItemIndex": "2"},
}
STAGES = ["fresh", "changed", "again", "tampered", "repeat"]


def sha1_file(path):
    h = hashlib.sha1()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def read_ini_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("cp1250").split("\r\n")


def write_ini_lines(path, lines):
    with open(path, "wb") as f:
        f.write("\r\n".join(lines).encode("cp1250"))


def set_settings(pmp, values):
    """Sets keys of section Tform1 (adding missing ones) and replaces a list section."""
    lines = read_ini_lines(pmp)
    lists = {k: v for k, v in values.items() if isinstance(v, list)}
    plain = {k: v for k, v in values.items() if not isinstance(v, list)}
    out, section, seen = [], None, set()
    for line in lines:
        m = re.match(r"^\[(.*)\]$", line)
        if m:
            if section == "Tform1":
                out += ["%s=%s" % (k, v) for k, v in plain.items() if k not in seen]
            section = m.group(1)
        elif section and section.startswith("Tform1.") and section[7:] in lists:
            continue  # the list is written anew below
        elif section == "Tform1" and "=" in line and line.split("=", 1)[0] in plain:
            key = line.split("=", 1)[0]
            seen.add(key)
            line = "%s=%s" % (key, plain[key])
        out.append(line)
    # A list section holds Count and the items; an existing one was emptied above.
    for key, items in lists.items():
        header = "[Tform1.%s]" % key
        body = ["Count=%d" % len(items)] + ["Item%d=%s" % (i, v) for i, v in enumerate(items)]
        if header in out:
            at = out.index(header) + 1
            out[at:at] = body
        else:
            while out and out[-1] == "":
                out.pop()
            out += ["", header] + body + [""]
    write_ini_lines(pmp, out)


def tree_state(root):
    """path -> (inode, size, mtime_ns, ctime_ns) of every file below root."""
    state = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            st = os.stat(path)
            state[os.path.relpath(path, root)] = (st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns)
    return state


def clock_texts(start, end):
    """The run-time texts a feed can hold for a run between start and end (local time)."""
    texts, t = [], start.replace(second=0, microsecond=0)
    while t <= end:
        texts.append(t.strftime("%Y-%m-%dT%H:%M:00+01:00").encode())
        t += datetime.timedelta(minutes=1)
    return texts


def manifest(root, clock):
    """path -> sha1 of the file, the run's clock texts in the feeds replaced."""
    result = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            if name.endswith(".xml"):
                with open(path, "rb") as f:
                    data = f.read()
                for c in clock:
                    data = data.replace(c, b"@RUNTIME@")
                result[rel] = hashlib.sha1(data).hexdigest()
            elif folder == root and name.endswith(".html"):
                # The main page's stamp names the program's version and the time of its file.
                with open(path, "rb") as f:
                    data = re.sub(rb"<!-- %postmill_[^%]*% -->", b"<!-- %postmill_STAMP% -->", f.read())
                result[rel] = hashlib.sha1(data).hexdigest()
            else:
                result[rel] = sha1_file(path)
    return result


class Corpus:
    def __init__(self, n):
        self.n = n
        self.root = os.path.join(HERE, "out", "compare-%d" % n)
        self.pm = os.path.join(self.root, "postmill")
        self.home = os.path.join(self.pm, "home")
        self.pmp = os.path.join(self.home, "conf", "bench.pmp")
        self.conf = os.path.join(self.pm, "project", "conf")
        self.data = os.path.join(self.pm, "project", "data")
        self.www = os.path.join(self.pm, "www")
        stamp = "seed=%s %s" % (SEED, sha1_file(os.path.join(HERE, "make_corpus.py")))
        stamp_file = os.path.join(self.root, ".stamp")
        if not os.path.exists(stamp_file) or open(stamp_file).read() != stamp:
            print("making the corpus of %d posts in %s..." % (n, self.root), flush=True)
            shutil.rmtree(self.root, ignore_errors=True)
            subprocess.run([sys.executable, os.path.join(HERE, "make_corpus.py"), self.root, str(n), "--seed", SEED],
                           check=True, stdout=subprocess.DEVNULL)
            with open(stamp_file, "w") as f:
                f.write(stamp)
        with open(os.path.join(self.conf, "text.html"), "wb") as f:
            f.write(TEXT_TEMPLATE.replace("\n", "\r\n").encode("cp1250"))
        posts = sorted(f for f in os.listdir(self.data) if f.endswith(".txt") and not f.startswith("-"))
        # Three posts to edit: the newest (on the main page and in the feeds), one in the middle
        # and the oldest (its neighbour links change on its next post's page).
        self.edited = [posts[-1], posts[len(posts) // 2], posts[0]]


def month_key(post_name, separator="-"):
    t = datetime.datetime.fromtimestamp(int(post_name.split(".")[0]), datetime.timezone.utc)
    return "%04d%s%02d" % (t.year, separator, t.month)


def run_program(cli, corpus, variant, site, out_dir):
    """The runs of one program in one variant; each run's results go to out_dir/STAGE.json."""
    if os.path.lexists(corpus.www):
        if os.path.islink(corpus.www):
            os.remove(corpus.www)
        else:
            shutil.rmtree(corpus.www)
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(site)
    os.symlink(site, corpus.www)
    send_list = os.path.join(corpus.conf, "send_ftp.txt")
    settings = {k: v.replace("@conf/", corpus.conf + "/") for k, v in VARIANTS[variant].items()}
    separator = settings.get("edtSEPARATOR_Text", "-")
    originals = {}
    try:
        for stage in STAGES:
            if stage == "fresh":
                shutil.copyfile(corpus.pmp + ".orig", corpus.pmp)
                set_settings(corpus.pmp, settings)
            if stage == "changed":
                for name in corpus.edited:
                    path = os.path.join(corpus.data, name)
                    with open(path, "rb") as f:
                        originals[path] = f.read()
                    with open(path, "ab") as f:
                        f.write("\r\nUpraveno: doplněk <!-- %IMG% -->x.jpg".encode("cp1250"))
                keys = []
                for name in corpus.edited:
                    keys += [name, month_key(name, separator)]
                set_settings(corpus.pmp, {"lstCHANGED_Items": keys})
            if stage == "tampered":
                # Same size, same time, other bytes: only a file's change time tells.
                for rel in ["index.html", "rss.xml"] + sorted(os.listdir(site))[:3]:
                    path = os.path.join(site, rel)
                    if not os.path.isfile(path):
                        continue
                    st = os.stat(path)
                    with open(path, "r+b") as f:
                        data = bytearray(f.read())
                        data[len(data) // 2] ^= 0x20
                        f.seek(0)
                        f.write(data)
                    os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))
            before = tree_state(site)
            args = ["--all"] if stage != "changed" else ["--changed"]
            start = datetime.datetime.now()
            p = subprocess.run([cli, "--home", corpus.home, "generate", "bench"] + args + ["--print-queue", "--no-run"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            end = datetime.datetime.now()
            after = tree_state(site)
            written = sorted(rel for rel, st in after.items() if before.get(rel) != st)
            result = {
                "status": p.returncode,
                "stdout": p.stdout.decode("utf-8", "replace"),
                "stderr": p.stderr.decode("utf-8", "replace"),
                "project": open(corpus.pmp, "rb").read().decode("cp1250"),
                "send_list": open(send_list, "rb").read().decode("cp1250") if os.path.exists(send_list) else None,
                "written": written,
                "tree": manifest(site, clock_texts(start, end)),
                "seconds": (end - start).total_seconds(),
            }
            with open(os.path.join(out_dir, stage + ".json"), "w") as f:
                json.dump(result, f)
    finally:
        for path, data in originals.items():
            with open(path, "wb") as f:
                f.write(data)
        if os.path.islink(corpus.www):
            os.remove(corpus.www)
        os.makedirs(corpus.www, exist_ok=True)


def compare(a, b):
    """The differences of two stage results, as lines."""
    lines = []
    for key in ["status", "stdout", "stderr", "project", "send_list"]:
        if a[key] != b[key]:
            la = (a[key] or "").splitlines()
            lb = (b[key] or "").splitlines()
            first = next((i for i in range(max(len(la), len(lb)))
                          if i >= len(la) or i >= len(lb) or la[i] != lb[i]), 0)
            lines.append("%s differs at line %d: old %r, new %r" % (
                key, first + 1, la[first] if first < len(la) else None, lb[first] if first < len(lb) else None))
    ta, tb = a["tree"], b["tree"]
    for rel in sorted(set(ta) | set(tb)):
        if ta.get(rel) != tb.get(rel):
            what = "only old" if rel not in tb else "only new" if rel not in ta else "bytes differ"
            lines.append("file %s: %s" % (rel, what))
    # A feed holds the minute of its run, so whether it is rewritten depends on the clock.
    wa = {rel for rel in a["written"] if not rel.endswith(".xml")}
    wb = {rel for rel in b["written"] if not rel.endswith(".xml")}
    for rel in sorted(wa ^ wb):
        lines.append("file %s written by %s only" % (rel, "old" if rel in wa else "new"))
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--posts", type=int, default=10000)
    ap.add_argument("--variants", default=",".join(VARIANTS))
    ap.add_argument("--keep", action="store_true", help="keep the sites under bench/out/compare-N/sites/")
    args = ap.parse_args()
    variants = args.variants.split(",")
    for v in variants:
        if v not in VARIANTS:
            ap.error("no variant %s (there are %s)" % (v, ", ".join(VARIANTS)))
    corpus = Corpus(args.posts)
    old_dir = os.path.join(corpus.root, "old-" + sha1_file(args.old)[:12])
    new_dir = os.path.join(corpus.root, "new")
    sites = os.path.join(corpus.root, "sites")
    failures = 0
    for v in variants:
        old_v = os.path.join(old_dir, v)
        if not all(os.path.exists(os.path.join(old_v, s + ".json")) for s in STAGES):
            os.makedirs(old_v, exist_ok=True)
            run_program(os.path.abspath(args.old), corpus, v, os.path.join(sites, "old-" + v), old_v)
        new_v = os.path.join(new_dir, v)
        shutil.rmtree(new_v, ignore_errors=True)
        os.makedirs(new_v)
        run_program(os.path.abspath(args.new), corpus, v, os.path.join(sites, "new-" + v), new_v)
        for s in STAGES:
            a = json.load(open(os.path.join(old_v, s + ".json")))
            b = json.load(open(os.path.join(new_v, s + ".json")))
            diff = compare(a, b)
            print("%-8s %-9s %s  %5d files, %5d written, old %.2f s, new %.2f s" % (
                v, s, "same   " if not diff else "DIFFERS", len(b["tree"]), len(b["written"]),
                a["seconds"], b["seconds"]), flush=True)
            for line in diff[:20]:
                print("    " + line)
            if len(diff) > 20:
                print("    ... %d more" % (len(diff) - 20))
            failures += bool(diff)
        if not args.keep:
            shutil.rmtree(os.path.join(sites, "old-" + v), ignore_errors=True)
            shutil.rmtree(os.path.join(sites, "new-" + v), ignore_errors=True)
    print("all equal" if failures == 0 else "%d runs differ" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
