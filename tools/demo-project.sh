# shellcheck shell=bash
# The fixed demo weblog of the picture scripts (tools/manual-screenshots.sh,
# tools/window-screenshots.sh); sourced by bash.

# make_demo_project CLI HOME SITE
# Makes an application home HOME with one demo weblog, "Travel notes", whose folder is SITE: made
# with "postmill-cli new-project", then given a few posts, categories, links and an English
# date-names file. The home's postmill.ini makes it "not the first start" and opens the project.
make_demo_project() {
local cli=$1 home=$2 site=$3
mkdir -p "$home"
# Text files of a project are Windows-1250 with CR LF line ends; this script is UTF-8 with LF.
to_project_text() { sed 's/$/\r/' | iconv -f UTF-8 -t CP1250; }

# The application settings: their presence means "not the first start", so the setup wizard
# stays closed; the demo project opens at start-up; autosave is shown ticked.
printf '[Tform1]\ncmbDEFPROJ_Text=Travel_notes\nchkAUTOSAVE_Checked=True\nedtAUTOSAVE_Text=5\n' |
  to_project_text >"$home/postmill.ini"

"$cli" --home "$home" new-project --name "Travel notes" --folder "$site" \
  --url "http://www.example.com/travel/" \
  --ftp-address ftp.example.com --ftp-user jana --ftp-password demo-password \
  --remote-main /www/travel/ --remote-data /www/travel/data/ \
  --remote-conf /www/travel/conf/ --remote-img /www/travel/img/ >/dev/null

pmp=$home/conf/Travel_notes.pmp
if [ ! -f "$pmp" ]; then
  echo "$0: new-project wrote no $pmp" >&2
  return 1
fi

# A few settings as a blogger would make them on the option pages.
setkey() { # KEY VALUE (plain ASCII values only; the file is Windows-1250, hence LC_ALL=C)
  LC_ALL=C sed -i "s|^$1=.*\r\$|$1=$2\r|" "$pmp"
}
setkey edtAUTHOR_Text "Jana Novak"
setkey edtEMAIL_Text "jana@example.com"
setkey edtKEYWORDS_Text "travel, hiking, notes"
setkey chkUSECATEGORY_Checked True
setkey chkCOUNTOFPOSTS_Checked True
setkey edtCOMMENTS_Text "/www/travel/comments/"
setkey dirLOCALCOMMENTS_Text "$site/comments"
setkey edtLONGPOSTSEPARATOR_Text "Read more..."
setkey edtCONTINUE_Text "All months..."
setkey fileINCLUDELINKS_Text "$site/links.inc"
{
  printf '[Tform1.lstCATEGORY_Items]\nCount=3\nItem0=Trips\nItem1=Town\nItem2=Home\n'
  printf '[Tform1.lstREPLACE_Items]\nCount=1\nItem0=(c)^&copy;\n'
  printf '[Tform1.strholderLINKS_Strings]\nCount=2\n'
  printf 'Item0=Mountain huts of the region^Hiking club; 2024-04^http://www.example.org/huts^\n'
  printf 'Item1=Timetables^Railways; 2024^http://www.example.net/trains^\n'
} | to_project_text >>"$pmp"

# English day and month names for the dates of the demo (the built-in names are Czech).
{
  printf '[date]\ndatemask=<nameday>, <day> <namemonth> <fullyear>\n'
  printf 'archmask=<namemonth> <fullyear>\n'
  printf '[names]\ndays=Sunday,Monday,Tuesday,Wednesday,Thursday,Friday,Saturday\n'
  printf 'months=January,February,March,April,May,June,July,August,September,October,November,December\n'
} | to_project_text >"$site/conf/datum.dat"

# post "YYYY-MM-DD HH:MM:SS" draft|publish TITLE CATEGORY SEO KEYWORDS FINDKEYWORDS < BODY
# A post file is named after its date and time (seconds since 1970 on the local clock);
# a draft has a "-" in front. Author and e-mail are left empty: the project's defaults apply.
post() {
  local stamp name body
  stamp=$(TZ=UTC date -d "$1" +%s)
  name=$stamp.txt
  [ "$2" = draft ] && name=-$name
  body=$(cat)
  {
    printf '%s\t\t\t%s\t%s' "$3" "$4" "$5"
    if [ -n "$6" ]; then printf '\t%s' "$6"; fi
    printf '\n%s' "$body"
    if [ -n "$7" ]; then printf '\n<!-- FINDKEYWORDS [%s] -->' "$7"; fi
  } | to_project_text >"$site/data/$name"
}

rm -f "$site/data/1049328060.txt"  # the starter post of the wizard: the demo has its own

post "2024-03-12 19:40:00" publish "Packing for the hills" Trips packing-for-the-hills.html \
  "packing, hiking" "" <<'EOF'
Three days, one rucksack. The list that worked for me:
<ul><li>a warm layer, even in March</li><li>a map on paper</li><li>more socks than seems reasonable</li></ul>
EOF

post "2024-04-02 08:05:00" publish "Spring in the old town" Town spring-in-the-old-town.html \
  "" "spring town" <<'EOF'
The chestnut trees on the square are green again, and the café has put its tables out.
<img src="<!-- %IMG% -->logo.gif" alt="Logo" width="48" height="48" />
<!--more-->
The rest of the walk went along the river, past the mill and back over the stone bridge.
EOF

post "2024-04-20 21:30:00" publish "A rainy Saturday" Home a-rainy-saturday.html "" "" <<'EOF'
No walk today. Tea, an old map and plans for May.

The route over the ridge needs two days; the hut at the saddle opens on 1 May.
EOF

post "2024-05-03 07:45:00" publish "First swim of the year" Trips first-swim-of-the-year.html \
  "lake, swimming" "lake" <<'EOF'
Fourteen degrees. Short, loud and very refreshing. (c) the brave ones.
EOF

post "2024-05-10 18:00:00" draft "Notes for the next trip" Trips notes-for-the-next-trip.html "" "" <<'EOF'
Not finished yet: a draft stays off the site until "publish" is ticked.
EOF

mkdir -p "$site/comments"
}
