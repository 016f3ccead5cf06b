// The month calendar, and "Generate to file", which writes the newest month's calendar.

#include "generator/generation.h"
#include "generator/runinputs.h"

#include "posts/postsworkspace.h"

#include "base/datetime.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/host.h"
#include "base/text.h"
#include "base/texthelpers.h"

namespace pm {

// Builds the table for a key such as "2024-05", with weeks starting on Monday. in.stats must be
// collected beforehand, as both the neighbour links and the day links are read from it. The Main
// form puts the archive folder before each link; the other form links without a prefix.
std::string makeCalendar(const RunInputs& in, const std::string& monthKeyText, LinkForm form) {
    const ProjectSettings& s = in.s;
    const MonthStats& stats = in.stats;
    const auto dash = monthKeyText.find('-');
    // A key without a dash is read as a year alone and gets month 1; parts that are no number fall
    // back to 1970 and 1.
    const int y = toIntOr(std::string_view(monthKeyText).substr(0, dash), 1970);
    const int n = dash == std::string::npos ? 1 : toIntOr(std::string_view(monthKeyText).substr(dash + 1), 1);
    const int days = daysInMonth(y, n);
    const int w = dayOfWeekMondayFirst(y, n, 1);
    const std::string prefix = form == LinkForm::Main ? s.dirPATHARCHIVES : std::string();

    auto monthPage = [&](int year, int month) {
        return prefix + std::to_string(year) + s.edtSEPARATOR + twoDigits(month) + "." + s.edtEXTENSION;
    };
    // The statistics use a hyphen in their keys whatever separator the file names have: with "_"
    // as the separator, the key "2024-05" belongs to a page named "2024_05".
    auto keyOf = [](int year, int month) { return std::to_string(year) + "-" + twoDigits(month); };
    // The year turns with the month: before 2024-01 comes 2023-12, after 2024-12 comes 2025-01.
    const int prevYear = n == 1 ? y - 1 : y;
    const int prevMonth = n == 1 ? 12 : n - 1;
    const int nextYear = n == 12 ? y + 1 : y;
    const int nextMonth = n == 12 ? 1 : n + 1;
    const std::string& img = form == LinkForm::Main ? in.imgFromMain : in.imgFromArchive;
    const std::string left = replaceAll(s.edtARROWLEFT, ph::IMG, img);
    const std::string right = replaceAll(s.edtARROWRIGHT, ph::IMG, img);
    // A neighbour month without posts gets an empty cell instead of a link.
    const std::string prevLink = stats.count(keyOf(prevYear, prevMonth)) != 0
                                     ? "<a href=\"" + monthPage(prevYear, prevMonth) + "\">" + left + "</a>"
                                     : std::string();
    const std::string nextLink = stats.count(keyOf(nextYear, nextMonth)) != 0
                                     ? "<a href=\"" + monthPage(nextYear, nextMonth) + "\">" + right + "</a>"
                                     : std::string();
    const std::string titleClass = s.edtCLASS_TITLE.empty() ? std::string() : " class=\"" + s.edtCLASS_TITLE + "\"";
    const std::string linkClass = s.edtCLASS_LINK.empty() ? std::string() : " class=\"" + s.edtCLASS_LINK + "\"";
    const std::string weekendClass = " class=\"" + s.edtCLASS_WEEKEND + "\"";

    std::string out = "<table class=\"" + s.edtCLASS_CALENDAR + "\">\r\n";
    out += "<tr" + titleClass + "><td>" + prevLink + "</td><td colspan=\"5\">" +
           in.formatArchiveName(monthKeyText, "<namemonth> <fullyear>") + "</td><td>" + nextLink + "</td></tr>\r\n";
    out += "<tr>\r\n";
    // Blank cells up to the first weekday: a month starting on Wednesday has w = 3 and gets two.
    for (int i = 1; i < w; ++i) out += "\t<td>&nbsp;</td>\r\n";

    // The posts of each day, newest first, gathered in one pass over the month's entries.
    std::vector<std::vector<std::uint32_t>> dayPosts(static_cast<std::size_t>(days) + 1);
    if (const MonthStats::Record* record = stats.find(monthKeyText)) {
        for (const auto& [day, unix] : record->entries) {
            if (day >= 1 && day <= days) dayPosts[static_cast<std::size_t>(day)].push_back(unix);
        }
    }
    int weekday = w;
    for (int d = 1; d <= days; ++d) {
        const std::vector<std::uint32_t>& posted = dayPosts[static_cast<std::size_t>(d)];
        const bool weekend = weekday >= 6;
        if (posted.empty()) {
            out += "\t<td" + (weekend ? weekendClass : std::string()) + ">" + std::to_string(d) + "</td>\r\n";
        } else {
            // Entries arrive newest first, so front() is the day's newest post and back() its
            // oldest. A post's file is named after its time number.
            const CachedPost& newest = in.posts.get(std::to_string(posted.front()) + ".txt");
            auto anchorLink = [&](std::uint32_t unix) {
                const PostContext p =
                    in.makePostContext(in.posts.get(std::to_string(unix) + ".txt"), PageKind::Archive);
                return prefix + p.archivePage + "#" + p.anchor;
            };
            std::string target;
            // With this setting a day's only post is linked by its own page, and several lead to
            // the newest one's anchor on the month page. Without it the link goes to the oldest
            // post's anchor. The tooltip shows the newest title in each case.
            if (s.chkSEOANO) {
                if (posted.size() == 1) {
                    const PostContext p = in.makePostContext(newest, PageKind::Archive);
                    target = prefix + p.postPage;
                } else {
                    target = anchorLink(posted.front());
                }
            } else {
                target = anchorLink(posted.back());
            }
            // A day with posts takes the link class even at a weekend; the weekend class is for
            // days without posts.
            out += "\t<td" + linkClass + "><a href=\"" + target + "\" title=\"" + newest.record.title + "\">" +
                   std::to_string(d) + "</a></td>\r\n";
        }
        if (weekday == 7) out += "</tr>\r\n<tr>\r\n";
        weekday = weekday == 7 ? 1 : weekday + 1;
    }
    // Closes the row still open. After a month ending on Sunday that row has just been opened, and
    // this is its only cell.
    out += "<td></td></tr>\r\n</table>";
    // The month's name, the titles and the arrows alike, in the character set of the pages.
    convertOutputInPlace(out, s.rgCHARSET);
    return out;
}

bool generateCalendarFile(PostsWorkspace& ws) {
    RunInputs in = prepareRunInputs(ws);
    // The statistics must be in place before makeCalendar reads them. Without any month the
    // function returns false and writes no file.
    in.stats = collectMonthStats(in.index);
    if (in.stats.records.empty()) return false;
    const std::string text = makeCalendar(in, in.stats.records.front().monthKey, LinkForm::Main);
    writeFile(ws.settings.fileGENCAL, text);
    ws.ui().showMessage("Completed.");
    return true;
}

}  // namespace pm
