#!/usr/bin/env python3
"""Writes a benchmark corpus: a complete Postmill project and the equivalent Hugo site.

    make_corpus.py OUT N [--seed S] [--name NAME] [--drafts PERCENT]

The same seed and N always give the same bytes. Layout of OUT:

    postmill/home/conf/NAME.pmp       project file (INI, CR LF, Windows-1250)
    postmill/home/conf/NAME.pmp.orig  the same, for restoring before a clean run
    postmill/home/includes.dat, footer.inc
    postmill/project/conf/            templates, date names
    postmill/project/data/            N post files
    postmill/www/                     the main folder (output; img/ is only linked)
    hugo/                             config.toml, layouts/, content/posts/

Only the Python standard library is used.
"""

import argparse
import datetime
import os
import random
import shutil
import sys
import time
import unicodedata

CRLF = "\r\n"
START = 1388534400  # 2014-01-01 00:00:00
YEARS = 10
# The posts fall within YEARS years from START: the seconds up to the same day YEARS years on.
_FIRST_DAY = datetime.datetime.fromtimestamp(START, datetime.timezone.utc).date()
SPAN = (_FIRST_DAY.replace(year=_FIRST_DAY.year + YEARS) - _FIRST_DAY).days * 86400

CATEGORIES = [
    "Cestování", "Fotografie", "Hudba", "Knihy", "Kuchyně", "Počítače",
    "Příroda", "Sport", "Zahrada", "Film", "Rodina", "Různé",
]

WORDS = (
    "příliš žluťoučký kůň úpěl ďábelské ódy když jsem šel večer domů potkal jsem souseda "
    "který nesl velkou tašku plnou jablek hrušek a švestek říkal že letos byla úroda "
    "mimořádná zahrada kvetla už v dubnu a včely létaly od rána do večera město bylo "
    "tiché ulice prázdné jen v parku sedělo pár lidí na lavičkách a krmili holuby "
    "řeka se leskla v odpoledním slunci loďky pomalu pluly proti proudu na mostě stál "
    "fotograf se stativem čekal na správné světlo vlak přijel se zpožděním nádraží bylo "
    "plné cestujících s kufry a batohy v kavárně voněla káva a čerstvé koláče knihovna "
    "zavírá v šest hodin ale v sobotu je otevřeno jen dopoledne počítač se zase "
    "restartoval aktualizace trvala celou noc internet nefungoval až do rána hory byly "
    "zahalené mlhou cesta vedla lesem kolem potoka a starého mlýna večeře byla výborná "
    "polévka guláš knedlíky a na závěr palačinky s marmeládou koncert začal pozdě ale "
    "stál za to kapela hrála skoro tři hodiny publikum zpívalo s nimi film byl dlouhý "
    "a trochu nudný ale herci byli skvělí děti si hrály na dvoře pes běhal za míčem "
    "babička pekla buchty dědeček opravoval kolo v garáži zítra pojedeme na výlet "
    "pokud nebude pršet předpověď počasí slibuje slunečno a teplo kolem dvaceti stupňů"
).split()

# The project settings; paths are filled in by write_postmill.
TEMPLATE_MAIN = """<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="<!-- %CHARSET% -->">
<meta name="keywords" content="<!-- %KEYWORDS% -->">
<title>Zápisník</title>
<link rel="stylesheet" href="styl.css">
<link rel="alternate" type="application/rss+xml" title="RSS" href="rss.xml">
</head>
<body>
<div id="hlava"><h1><a href="index.html">Zápisník</a></h1><p>Deník o všem a o ničem</p></div>
<div id="obsah">
<!-- %CONTENT_START% count="10" -->
<h2 class="datum"><!-- %DATE% --></h2>
<div class="clanek" id="<!-- %ANCHOR% -->">
<h3><a href="<!-- %SEOPERMALINK% -->"><!-- %TITLE% --></a></h3>
<p><!-- %CONTENT% --></p>
<p class="pata"><!-- %AUTHOR% --> | <!-- %TIME% --> | <!-- %CATEGORY% --> | <a href="<!-- %PERMALINK% -->">#</a> | <a href="<!-- %ARCHLINK% -->">archiv</a></p>
</div>
<!-- %CONTENT_END% -->
</div>
<div id="panel">
<h4>Kalendář</h4>
<!-- %CALENDAR% -->
<h4>Rubriky</h4>
<!-- %CATEGORY_LIST% -->
<h4>Archiv</h4>
<!-- %ARCHIVE% -->
<p>Článků: <!-- %POST_COUNT% --></p>
</div>
<!-- %INCLUDE1% -->
<p class="verze">Postmill <!-- %BUILD% --></p>
</body>
</html>
"""

TEMPLATE_ARCHIVE = """<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="<!-- %CHARSET% -->">
<meta name="keywords" content="<!-- %KEYWORDS% -->">
<title>Zápisník: <!-- %ARCHIVE_NAME% --></title>
<link rel="stylesheet" href="../styl.css">
</head>
<body>
<div id="hlava"><h1><a href="../index.html">Zápisník</a></h1><p>Archiv: <!-- %ARCHIVE_NAME% --></p></div>
<div id="obsah">
<!-- %CONTENT_START% count="10" -->
<h2 class="datum"><!-- %DATE% --></h2>
<div class="clanek" id="<!-- %ANCHOR% -->">
<h3><a href="<!-- %SEOPERMALINK% -->"><!-- %TITLE% --></a></h3>
<p><!-- %CONTENT% --></p>
<p class="pata"><!-- %AUTHOR% --> | <!-- %TIME% --> | <!-- %CATEGORY% --> | <a href="<!-- %PERMALINK% -->">#</a></p>
</div>
<!-- %CONTENT_END% -->
</div>
<div id="panel">
<h4>Kalendář</h4>
<!-- %CALENDAR% -->
<h4>Rubriky</h4>
<!-- %CATEGORY_LIST% -->
<h4>Archiv</h4>
<!-- %ARCHIVE% -->
<p>Článků: <!-- %POST_COUNT% --></p>
</div>
<!-- %INCLUDE1% -->
</body>
</html>
"""

TEMPLATE_CATEGORY = """<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="<!-- %CHARSET% -->">
<meta name="keywords" content="<!-- %KEYWORDS% -->">
<title>Zápisník: <!-- %CATEGORY% --></title>
<link rel="stylesheet" href="../styl.css">
</head>
<body>
<div id="hlava"><h1><a href="../index.html">Zápisník</a></h1><p>Rubrika: <!-- %CATEGORY% --></p></div>
<div id="obsah">
<!-- %CONTENT_START% count="10" -->
<h2 class="datum"><!-- %DATE% --></h2>
<div class="clanek" id="<!-- %ANCHOR% -->">
<h3><a href="<!-- %SEOPERMALINK% -->"><!-- %TITLE% --></a></h3>
<p><!-- %CONTENT% --></p>
<p class="pata"><!-- %AUTHOR% --> | <!-- %TIME% --> | <a href="<!-- %ARCHLINK% -->">archiv</a></p>
</div>
<!-- %CONTENT_END% -->
</div>
<div id="panel">
<h4>Rubriky</h4>
<!-- %CATEGORY_LIST% -->
<h4>Archiv</h4>
<!-- %ARCHIVE% -->
</div>
<!-- %INCLUDE1% -->
</body>
</html>
"""

TEMPLATE_ALLARCHIVE = """<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="<!-- %CHARSET% -->">
<meta name="keywords" content="<!-- %KEYWORDS% -->">
<title>Zápisník: celý archiv</title>
<link rel="stylesheet" href="../styl.css">
</head>
<body>
<div id="hlava"><h1><a href="../index.html">Zápisník</a></h1><p>Celý archiv (<!-- %POST_COUNT% --> článků)</p></div>
<div id="obsah">
<!-- %ALL_ARCHIVES% -->
</div>
<div id="panel">
<!-- %CALENDAR% -->
<h4>Rubriky</h4>
<!-- %CATEGORY_LIST% -->
</div>
<!-- %INCLUDE1% -->
<p class="verze">Postmill <!-- %BUILD% --></p>
</body>
</html>
"""

TEMPLATE_POST = """<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="<!-- %CHARSET% -->">
<meta name="keywords" content="<!-- %KEYWORDS% -->">
<title><!-- %POST_TITLE% --> - Zápisník</title>
<link rel="stylesheet" href="../styl.css">
</head>
<body>
<div id="hlava"><h1><a href="../index.html">Zápisník</a></h1></div>
<div id="obsah">
<h2 class="datum"><!-- %DATE% --></h2>
<div class="clanek" id="<!-- %ANCHOR% -->">
<h3><!-- %TITLE% --></h3>
<p><!-- %CONTENT% --></p>
<p class="pata"><!-- %AUTHOR% --> | <!-- %TIME% --> | <!-- %CATEGORY% --> | <a href="<!-- %PERMALINK% -->">v archivu</a></p>
</div>
<p class="sousede"><!-- %PREVIOUS_POST% --> <!-- %NEXT_POST% --></p>
</div>
<div id="panel">
<h4>Kalendář</h4>
<!-- %CALENDAR% -->
<h4>Rubriky</h4>
<!-- %CATEGORY_LIST% -->
<h4>Archiv</h4>
<!-- %ARCHIVE% -->
<p>Článků: <!-- %POST_COUNT% --></p>
</div>
<!-- %INCLUDE1% -->
<p class="verze">Postmill <!-- %BUILD% --></p>
</body>
</html>
"""

TEMPLATE_RSS = """<?xml version="1.0" encoding="<!-- %CHARSET% -->"?>
<rss version="2.0">
\t<channel>
\t\t<title><!-- %WEBLOG_TITLE% --></title>
\t\t<link><!-- %MAIN_URL% --></link>
\t\t<description>Deník o všem a o ničem</description>
\t\t<language>cs</language>
\t\t<lastBuildDate><!-- %BUILD_DATE_TIME% --></lastBuildDate>
\t\t<managingEditor><!-- %AUTHOR% --></managingEditor>
<!-- %ITEMS% -->
\t</channel>
</rss>
"""

TEMPLATE_ATOM = """<?xml version="1.0" encoding="<!-- %CHARSET% -->"?>
<feed version="0.3" xmlns="http://purl.org/atom/ns#" xml:lang="cs">
<title><!-- %WEBLOG_TITLE% --></title>
<link rel="alternate" type="text/html" href="<!-- %MAIN_URL% -->" />
<modified><!-- %BUILD_DATE_TIME% --></modified>
<!-- %ATOM_ITEMS% -->
</feed>
"""

TEMPLATE_LIST = """<div class="nejnovejsi">
<h4>Nejnovější články</h4>
<!-- %LIST% -->
</div>
"""

TEMPLATE_COMP = """<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="<!-- %CHARSET% -->">
<meta name="keywords" content="<!-- %KEYWORDS% -->">
<title>Zápisník: posledních <!-- %COMP_COUNT% --> článků</title>
</head>
<body>
<!-- %COMP_CONTENT% -->
<!-- %CALENDAR% -->
<!-- %INCLUDE1% -->
</body>
</html>
"""

DATUM = """[date]
datemask=<nameday> <day>. <namemonth> <fullyear>
archmask=<namemonth> <fullyear>
"""

FOOTER = """<div id="pata">&copy; Zápisník, psáno v Postmillu. Obrázky: <a href="http://foto.example.cz/">foto.example.cz</a></div>
"""

# The Hugo site: home with the newest 10 posts, one page per post, a page per month and per
# category (taxonomies), the list of all months, RSS of the newest 10.
HUGO_CONFIG = """baseURL = "http://blog.example.cz/"
languageCode = "cs"
title = "Zápisník"
uglyURLs = true
removePathAccents = true
disableKinds = ["sitemap", "robotsTXT", "404", "section"]
enableRobotsTXT = false
summaryLength = 70

[services.rss]
limit = 10

[taxonomies]
category = "categories"
month = "months"

[permalinks]
posts = "/archiv/:slug"
categories = "/archiv/categ-:slug"
months = "/archiv/:slug"

[outputs]
home = ["HTML", "RSS"]
page = ["HTML"]
term = ["HTML"]
taxonomy = ["HTML"]

[markup.goldmark.renderer]
unsafe = true
"""

HUGO_BASEOF = """<!DOCTYPE html>
<html lang="cs">
<head>
<meta charset="utf-8">
<title>{{ block "title" . }}{{ .Site.Title }}{{ end }}</title>
<link rel="stylesheet" href="/styl.css">
{{ with .OutputFormats.Get "rss" }}<link rel="alternate" type="application/rss+xml" href="{{ .RelPermalink }}">{{ end }}
</head>
<body>
<div id="hlava"><h1><a href="/">{{ .Site.Title }}</a></h1></div>
<div id="obsah">
{{ block "main" . }}{{ end }}
</div>
<div id="kalendar">{{ block "calendar" . }}{{ end }}</div>
{{ partialCached "panel.html" . }}
<div id="pata">&copy; Zápisník. Obrázky: <a href="http://foto.example.cz/">foto.example.cz</a></div>
</body>
</html>
"""

HUGO_PANEL = """<div id="panel">
<h4>Rubriky</h4>
<ul>{{ range .Site.Taxonomies.categories.Alphabetical }}<li><a href="{{ .Page.RelPermalink }}">{{ .Page.Title }}</a></li>
{{ end }}</ul>
<h4>Archiv</h4>
<ul>{{ range sort .Site.Taxonomies.months.Alphabetical "Name" "desc" }}<li><a href="{{ .Page.RelPermalink }}">{{ .Page.Title }}</a> ({{ .Count }})</li>
{{ end }}</ul>
<p>Článků: {{ len (where .Site.RegularPages "Type" "posts") }}</p>
</div>
"""

# The calendar of one month: day links to the newest post of the day, arrows to the neighbouring
# months that have posts. Made once per month (partialCached), as Postmill makes it once per run.
HUGO_CALENDAR = """{{ $m := .month }}{{ $first := time (printf "%s-01T00:00:00" $m) }}
{{ $days := ($first.AddDate 0 1 -1).Day }}{{ $offset := mod (add (int $first.Weekday) 6) 7 }}
{{ $byDay := dict }}{{ with index site.Taxonomies.months $m }}{{ range .Pages }}{{ $d := string .Date.Day }}{{ if not (index $byDay $d) }}{{ $byDay = merge $byDay (dict $d .) }}{{ end }}{{ end }}{{ end }}
{{ $prev := ($first.AddDate 0 -1 0).Format "2006-01" }}{{ $next := ($first.AddDate 0 1 0).Format "2006-01" }}
<table class="calendar_all">
<tr class="calendar_title"><td>{{ with index site.Taxonomies.months $prev }}<a href="{{ (site.GetPage (printf "/months/%s" $prev)).RelPermalink }}">&lt;-</a>{{ end }}</td><td colspan="5">{{ $first.Format "January 2006" }}</td><td>{{ with index site.Taxonomies.months $next }}<a href="{{ (site.GetPage (printf "/months/%s" $next)).RelPermalink }}">-&gt;</a>{{ end }}</td></tr>
<tr>
{{ if gt $offset 0 }}{{ range seq $offset }}	<td>&nbsp;</td>
{{ end }}{{ end }}{{ range $d := seq $days }}{{ $p := index $byDay (string $d) }}{{ $wd := mod (add $offset (sub $d 1)) 7 }}{{ if $p }}	<td class="calendar_link"><a href="{{ $p.RelPermalink }}" title="{{ $p.Title }}">{{ $d }}</a></td>
{{ else if ge $wd 5 }}	<td class="calendar_weekend">{{ $d }}</td>
{{ else }}	<td>{{ $d }}</td>
{{ end }}{{ if eq $wd 6 }}</tr>
<tr>
{{ end }}{{ end }}<td></td></tr>
</table>
"""

HUGO_ENTRY = """<h2 class="datum">{{ .Date.Format "2. 1. 2006" }}</h2>
<div class="clanek">
<h3><a href="{{ .RelPermalink }}">{{ .Title }}</a></h3>
{{ .Summary }}{{ if .Truncated }} <a href="{{ .RelPermalink }}">Pokračování...</a>{{ end }}
<p class="pata">{{ .Params.author }} | {{ .Date.Format "15:04" }} | {{ range .GetTerms "categories" }}[Rubrika: <a href="{{ .RelPermalink }}">{{ .LinkTitle }}</a>]{{ end }}</p>
</div>
"""

HUGO_INDEX = """{{ define "calendar" }}{{ with index (where .Site.RegularPages "Type" "posts") 0 }}{{ $m := .Date.Format "2006-01" }}{{ partialCached "calendar.html" (dict "month" $m) $m }}{{ end }}{{ end }}
{{ define "main" }}
{{ range first 10 (where .Site.RegularPages "Type" "posts") }}{{ partial "entry.html" . }}{{ end }}
{{ end }}
"""

HUGO_LIST = """{{ define "title" }}{{ .Title }} - {{ .Site.Title }}{{ end }}
{{ define "calendar" }}{{ if eq .Data.Plural "months" }}{{ $m := .Data.Term }}{{ partialCached "calendar.html" (dict "month" $m) $m }}{{ end }}{{ end }}
{{ define "main" }}
<h2>{{ .Title }}</h2>
{{ range .Pages }}{{ partial "entry.html" . }}{{ end }}
{{ end }}
"""

HUGO_TERMS = """{{ define "title" }}{{ .Title }} - {{ .Site.Title }}{{ end }}
{{ define "calendar" }}{{ with index (where .Site.RegularPages "Type" "posts") 0 }}{{ $m := .Date.Format "2006-01" }}{{ partialCached "calendar.html" (dict "month" $m) $m }}{{ end }}{{ end }}
{{ define "main" }}
<ul>{{ range .Data.Terms.Alphabetical }}<li><a href="{{ .Page.RelPermalink }}">{{ .Page.Title }}</a> ({{ .Count }})</li>
{{ end }}</ul>
{{ end }}
"""

HUGO_SINGLE = """{{ define "title" }}{{ .Title }} - {{ .Site.Title }}{{ end }}
{{ define "calendar" }}{{ $m := .Date.Format "2006-01" }}{{ partialCached "calendar.html" (dict "month" $m) $m }}{{ end }}
{{ define "main" }}
<h2 class="datum">{{ .Date.Format "2. 1. 2006" }}</h2>
<div class="clanek">
<h3>{{ .Title }}</h3>
{{ .Content }}
<p class="pata">{{ .Params.author }} | {{ .Date.Format "15:04" }} | {{ range .GetTerms "categories" }}[Rubrika: <a href="{{ .RelPermalink }}">{{ .LinkTitle }}</a>]{{ end }}</p>
</div>
<p class="sousede">{{ with .NextInSection }}Předchozí: <a href="{{ .RelPermalink }}">{{ .Title }}</a>{{ end }} {{ with .PrevInSection }}Další: <a href="{{ .RelPermalink }}">{{ .Title }}</a>{{ end }}</p>
{{ end }}
"""


def seo_name(title, extension="html"):
    """Lower-case letters without diacritics, spaces as "-", punctuation dropped."""
    folded = unicodedata.normalize("NFKD", title)
    ascii_text = "".join(c for c in folded if not unicodedata.combining(c)).lower()
    kept = "".join(c for c in ascii_text if c.isalnum() or c == " ")
    return "-".join(kept.split()) + "." + extension


def sentence(rng, lo, hi):
    words = [rng.choice(WORDS) for _ in range(rng.randint(lo, hi))]
    words[0] = words[0].capitalize()
    return " ".join(words) + "."


def make_posts(n, seed, drafts):
    """The posts, oldest first: a list of dicts. Deterministic for (n, seed)."""
    rng = random.Random(seed)
    # Days are drawn first and get one to four posts, so that several posts share some days.
    times = set()
    while len(times) < n:
        day = rng.randrange(SPAN // 86400)
        for _ in range(min(rng.choice((1, 1, 1, 2, 2, 3, 4)), n - len(times))):
            t = START + day * 86400 + rng.randrange(6 * 3600, 24 * 3600) // 60 * 60
            times.add(t)
    posts = []
    for i, t in enumerate(sorted(times)):
        title_words = [rng.choice(WORDS) for _ in range(rng.randint(3, 7))]
        title = " ".join(title_words).capitalize() + " " + str(i + 1)
        paragraphs = []
        for _ in range(rng.randint(3, 7)):
            p = " ".join(sentence(rng, 6, 16) for _ in range(rng.randint(2, 5)))
            if rng.random() < 0.3:
                w = rng.choice(WORDS)
                p = p.replace(" " + w + " ", " <b>" + w + "</b> ", 1)
            if rng.random() < 0.15:
                p += ' Více na <a href="http://www.example.cz/%d">example.cz</a>.' % rng.randrange(10000)
            paragraphs.append(p)
        images = []
        if rng.random() < 0.45:
            for _ in range(rng.randint(1, 3)):
                at = rng.randrange(len(paragraphs) + 1)
                images.append(at)
        more_at = rng.randint(1, 2) if rng.random() < 0.6 and len(paragraphs) > 2 else None
        posts.append({
            "time": t,
            "published": rng.random() >= drafts,
            "title": title,
            "author": "" if rng.random() < 0.7 else rng.choice(["Jana Nováková", "Petr Dvořák", "Eva Černá"]),
            "category": "" if rng.random() < 0.05 else rng.choice(CATEGORIES),
            "keywords": "" if rng.random() < 0.8 else ", ".join(rng.sample(WORDS, 3)),
            "paragraphs": paragraphs,
            "images": sorted(images),
            "image_names": ["foto%05d.jpg" % rng.randrange(100000) for _ in images],
            "more_at": more_at,
        })
    return posts


def body_parts(post):
    """The body as a list of blocks: ("p", text), ("img", name, alt) and ("more",)."""
    blocks = []
    images = list(zip(post["images"], post["image_names"]))
    for k, p in enumerate(post["paragraphs"]):
        for at, name in images:
            if at == k:
                blocks.append(("img", name, post["title"]))
        if post["more_at"] == k:
            blocks.append(("more",))
        blocks.append(("p", p))
    for at, name in images:
        if at == len(post["paragraphs"]):
            blocks.append(("img", name, post["title"]))
    return blocks


def render_body(post, image_src, separator):
    """The body's blocks as text: pictures at image_src + name, blocks joined by separator."""
    out = []
    for b in body_parts(post):
        if b[0] == "p":
            out.append(b[1])
        elif b[0] == "img":
            out.append('<img src="%s%s" alt="%s" width="640" height="480" />' % (image_src, b[1], b[2]))
        else:
            out.append("<!--more-->")
    return separator.join(out)


def postmill_body(post):
    # Paragraph mode 1 turns each blank line into "</p><p>"; the template wraps the body in <p>.
    return render_body(post, "<!-- %IMG% -->", CRLF + CRLF)


def hugo_body(post):
    return render_body(post, "/img/", "\n\n")


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", CRLF)


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_w1250(path, text):
    write_bytes(path, crlf(text).encode("cp1250"))


def write_postmill(root, name, posts):
    home = os.path.join(root, "home")
    project = os.path.join(root, "project")
    conf = os.path.join(project, "conf")
    data = os.path.join(project, "data")
    www = os.path.join(root, "www")
    os.makedirs(www, exist_ok=True)
    templates = {
        "template.html": TEMPLATE_MAIN, "archtemp.html": TEMPLATE_ARCHIVE, "categtemp.html": TEMPLATE_CATEGORY,
        "allarch.html": TEMPLATE_ALLARCHIVE, "posts.html": TEMPLATE_POST, "rss.xml": TEMPLATE_RSS,
        "atom.xml": TEMPLATE_ATOM, "list.html": TEMPLATE_LIST, "kompresor.html": TEMPLATE_COMP,
        "datum.dat": DATUM,
    }
    for file_name, text in templates.items():
        write_w1250(os.path.join(conf, file_name), text)
    write_w1250(os.path.join(home, "footer.inc"), FOOTER)
    write_w1250(os.path.join(home, "includes.dat"), "[includes]\nINCLUDE1=footer.inc\n")

    os.makedirs(data, exist_ok=True)
    for p in posts:
        header = "\t".join([p["title"], p["author"], "", p["category"], seo_name(p["title"])])
        if p["keywords"]:
            header += "\t" + p["keywords"]
        file_name = ("" if p["published"] else "-") + str(p["time"]) + ".txt"
        write_bytes(os.path.join(data, file_name), (header + CRLF + postmill_body(p)).encode("cp1250"))

    c = lambda f: os.path.join(conf, f)
    settings = [
        ("pathMAIN_Text", www), ("pathCONF_Text", conf), ("pathDATA_Text", data),
        ("pathIMG_Text", os.path.join(www, "img")), ("edtMAINURI_Text", "http://blog.example.cz/"),
        ("edtCOUNT_Text", "10"), ("fileTEMPLATE_Text", c("template.html")),
        ("archiveTEMPLATE_Text", c("archtemp.html")), ("categoryTEMPLATE_Text", c("categtemp.html")),
        ("allarchiveTEMPLATE_Text", c("allarch.html")), ("postsTEMPLATE_Text", c("posts.html")),
        ("dirPATHARCHIVES_Text", "archiv/"), ("edtMAINHTML_Text", "index.html"),
        ("edtRSSTEMPLATE_Text", c("rss.xml")), ("edtRSSFILE_Text", "rss.xml"),
        ("edtATOMTEMPLATE_Text", c("atom.xml")), ("edtTXTTEMPLATE_Text", ""),
        ("edtLENGHTPOST_Text", "200"), ("edtEXTENSION_Text", "html"),
        ("edtAUTHOR_Text", "Tomáš Novák"), ("edtEMAIL_Text", "tomas@example.cz"),
        ("edtLONGPOSTSEPARATOR_Text", "Pokračování..."), ("edtDATEFORM_Text", "%date%"),
        ("edtCATEGDESC_Text", "[Rubrika: %cat_link%]"), ("rgPARAGRAPH_ItemIndex", "1"),
        ("rgCHARSET_ItemIndex", "0"), ("chkUSECATEGORY_Checked", "True"), ("chkSEOCATEG_Checked", "True"),
        ("edtPEREX_Text", "200"), ("chkCOUNTOFPOSTS_Checked", "True"), ("chkLISTARCH_Checked", "True"),
        ("edtARCH_Text", "0"), ("chkSEO_Checked", "True"), ("chkSEOANO_Checked", "True"),
        ("edtPREVIEWPOST_Text", "Předchozí: %previous_post%"), ("edtNEXTPOST_Text", "Další: %next_post%"),
        ("fileLIST_Text", c("list.html")), ("edtLISTINC_Text", "list.inc"), ("edtCOUNTLISTINC_Text", "10"),
        ("edtLIST_Text", "list.html"), ("edtCOUNTLIST_Text", "10"),
        ("fileCOMP_Text", c("kompresor.html")), ("edtCOMPFILENAME_Text", "kompresor.html"),
        ("edtPOSTCOMP_Text", "20"), ("edtPEREXCOMP_Text", "60"),
        ("fileDATUM_Text", c("datum.dat")), ("fileincludes_Text", "includes.dat"),
        ("edtKEYWORDS_Text", "deník, blog, zápisník"), ("edtARCHIVEALLNAME_Text", "allarch.html"),
        ("fileRUN_Text", ""),
    ]
    lines = ["[Tform1]"] + ["%s=%s" % kv for kv in settings]
    lines += ["", "[Tform1.lstCATEGORY_Items]", "Count=%d" % len(CATEGORIES)]
    lines += ["Item%d=%s" % (i, cat) for i, cat in enumerate(CATEGORIES)]
    lines += ["", "[Tform1.lstREPLACE_Items]", "Count=2", "Item0=:-)^<img src=\"smile.gif\" alt=\":-)\" />",
              "Item1=(c)^&copy;"]
    pmp = os.path.join(home, "conf", name + ".pmp")
    write_w1250(pmp, "\n".join(lines) + "\n")
    shutil.copyfile(pmp, pmp + ".orig")


def toml_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_hugo(root, posts):
    files = {
        "config.toml": HUGO_CONFIG,
        "layouts/_default/baseof.html": HUGO_BASEOF,
        "layouts/partials/panel.html": HUGO_PANEL,
        "layouts/partials/entry.html": HUGO_ENTRY,
        "layouts/partials/calendar.html": HUGO_CALENDAR,
        "layouts/index.html": HUGO_INDEX,
        "layouts/_default/list.html": HUGO_LIST,
        "layouts/_default/terms.html": HUGO_TERMS,
        "layouts/_default/single.html": HUGO_SINGLE,
    }
    for rel, text in files.items():
        write_bytes(os.path.join(root, rel), text.encode("utf-8"))
    content = os.path.join(root, "content", "posts")
    os.makedirs(content, exist_ok=True)
    for p in posts:
        t = p["time"]
        # Post times are local clock times; Hugo gets them without a zone, as they stand.
        date = time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(t))
        month = date[:7]
        front = ["+++", "title = " + toml_string(p["title"]), "date = " + date,
                 "slug = " + toml_string("%d-%s" % (t, seo_name(p["title"], "")[:-1])),
                 "months = [" + toml_string(month) + "]",
                 "author = " + toml_string(p["author"] or "Tomáš Novák")]
        if p["category"]:
            front.append("categories = [" + toml_string(p["category"]) + "]")
        if not p["published"]:
            front.append("draft = true")
        front.append("+++")
        name = ("-" if not p["published"] else "") + str(t) + ".md"
        write_bytes(os.path.join(content, name), ("\n".join(front) + "\n" + hugo_body(p) + "\n").encode("utf-8"))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out")
    ap.add_argument("n", type=int)
    ap.add_argument("--seed", type=int, default=20240501)
    ap.add_argument("--name", default="bench")
    ap.add_argument("--drafts", type=float, default=3.0, help="percent of unpublished posts (default 3)")
    args = ap.parse_args(argv)
    if args.n <= 0:
        ap.error("N must be positive")
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    posts = make_posts(args.n, args.seed, args.drafts / 100.0)
    write_postmill(os.path.join(args.out, "postmill"), args.name, posts)
    write_hugo(os.path.join(args.out, "hugo"), posts)
    published = sum(1 for p in posts if p["published"])
    print("%s: %d posts (%d published), %s .. %s" % (
        args.out, len(posts), published,
        time.strftime("%Y-%m-%d", time.gmtime(posts[0]["time"])),
        time.strftime("%Y-%m-%d", time.gmtime(posts[-1]["time"]))))


if __name__ == "__main__":
    main(sys.argv[1:])
