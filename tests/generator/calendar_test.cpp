/*
 * Compares the HTML of a month's calendar with literal markup. The tests write post files named by
 * their timestamp, then get the calendar from the calendar() helper or, in the last test, from
 * generateCalendarFile. Both ways work on the index that readPostIndex builds, so it has to run
 * again after post files are added or removed. Posts decide which days become links and whether a
 * neighbouring month gets an arrow; the settings in s supply the classes, arrows and folders.
 */
#include "genfixture.h"

#include "base/fileio.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pm {
namespace {

using test::cp;
using test::GenFixture;

// The calendar of a month as the run makes it, after the run has read the index.
class CalendarTest : public ::testing::Test, protected GenFixture {
protected:
    // Reads the index afresh on each call, so a test can add posts or change s between two calls
    // and see the effect. The statistics come from in.index, so they can be collected only once
    // prepareRunInputs has returned.
    std::string calendar(const std::string& month, LinkForm form) {
        readPostIndex(ws);
        RunInputs in = prepareRunInputs(ws);
        in.stats = collectMonthStats(in.index);
        return makeCalendar(in, month, form);
    }
};

TEST_F(CalendarTest, aMonthStartingOnSunday) {
    post("1054548000.txt", "Rain\t\t\t\t\r\nwet");    // 2003-06-02 10:00
    post("1053417600.txt", "May post\t\t\t\t\r\nm");  // 2003-05-20 08:00
    // Weeks run from Monday to Sunday. 1 June 2003 is a Sunday, so six blank cells come before it
    // and its row closes at once. The 30th is a Monday and opens a sixth row, which the fixed
    // empty cell ends. May has a post and July has none, so there is a left arrow but an empty
    // right cell.
    EXPECT_EQ(
        calendar("2003-06", LinkForm::Main),
        "<table class=\"calendar_all\">\r\n"
        "<tr class=\"calendar_title\"><td><a href=\"2003-05.html\">&lt;-</a></td><td colspan=\"5\">" +
            cp("červen") +
            " 2003</td><td></td></tr>\r\n"
            "<tr>\r\n"
            "\t<td>&nbsp;</td>\r\n\t<td>&nbsp;</td>\r\n\t<td>&nbsp;</td>\r\n"
            "\t<td>&nbsp;</td>\r\n\t<td>&nbsp;</td>\r\n\t<td>&nbsp;</td>\r\n"
            "\t<td class=\"calendar_weekend\">1</td>\r\n</tr>\r\n<tr>\r\n"
            "\t<td class=\"calendar_link\"><a href=\"1054548000-rain.html\" title=\"Rain\">2</a></td>\r\n"
            "\t<td>3</td>\r\n\t<td>4</td>\r\n\t<td>5</td>\r\n\t<td>6</td>\r\n"
            "\t<td class=\"calendar_weekend\">7</td>\r\n\t<td class=\"calendar_weekend\">8</td>\r\n</tr>\r\n<tr>\r\n"
            "\t<td>9</td>\r\n\t<td>10</td>\r\n\t<td>11</td>\r\n\t<td>12</td>\r\n\t<td>13</td>\r\n"
            "\t<td class=\"calendar_weekend\">14</td>\r\n\t<td class=\"calendar_weekend\">15</td>\r\n</tr>\r\n<tr>\r\n"
            "\t<td>16</td>\r\n\t<td>17</td>\r\n\t<td>18</td>\r\n\t<td>19</td>\r\n\t<td>20</td>\r\n"
            "\t<td class=\"calendar_weekend\">21</td>\r\n\t<td class=\"calendar_weekend\">22</td>\r\n</tr>\r\n<tr>\r\n"
            "\t<td>23</td>\r\n\t<td>24</td>\r\n\t<td>25</td>\r\n\t<td>26</td>\r\n\t<td>27</td>\r\n"
            "\t<td class=\"calendar_weekend\">28</td>\r\n\t<td class=\"calendar_weekend\">29</td>\r\n</tr>\r\n<tr>\r\n"
            "\t<td>30</td>\r\n"
            "<td></td></tr>\r\n</table>");
}

TEST_F(CalendarTest, aMonthStartingOnMondayAndOneEndingOnSunday) {
    post("1062403200.txt", "Sep\t\t\t\t\r\ns");  // 2003-09-01 08:00
    const std::string september = calendar("2003-09", LinkForm::Archive);
    // With the 1st on a Monday, the first day cell follows the row start directly, with no blank
    // cells.
    EXPECT_NE(september.find("</td></tr>\r\n<tr>\r\n\t<td class=\"calendar_link\"><a href=\"1062403200-sep.html\""),
              std::string::npos)
        << september;
    EXPECT_EQ(september.find("&nbsp;"), std::string::npos);
    const std::string august = calendar("2003-08", LinkForm::Archive);
    // 31 August 2003 is a Sunday. Its row is closed and a new one opened as after any other
    // Sunday, so the table ends with a row that holds just the empty cell.
    const std::string tail = "\t<td class=\"calendar_weekend\">31</td>\r\n</tr>\r\n<tr>\r\n<td></td></tr>\r\n</table>";
    EXPECT_EQ(august.substr(august.size() - tail.size()), tail);
    // The next month has posts: the right arrow links to it.
    EXPECT_NE(august.find("<td><a href=\"2003-09.html\">-&gt;</a></td></tr>"), std::string::npos);
}

TEST_F(CalendarTest, severalPostsOnADayAndTheLinkForms) {
    post("1049328060.txt", "Oldest\t\t\t\t\r\na");  // 2003-04-03 00:01
    post("1049331660.txt", "Middle\t\t\t\t\r\nb");  // 01:01
    post("1049335260.txt", "Newest\t\t\t\t\r\nc");  // 02:01
    s.dirPATHARCHIVES = "archiv/";
    std::string c = calendar("2003-04", LinkForm::Main);
    // The anchor is day, hour and minute: 030201 is the post of the 3rd at 02:01, the newest of
    // the three. The main page needs the archive folder in front of the file name.
    EXPECT_NE(c.find("<a href=\"archiv/2003-04.html#030201\" title=\"Newest\">3</a>"), std::string::npos) << c;
    s.chkSEOANO = false;
    c = calendar("2003-04", LinkForm::Archive);
    // Here the anchor is that of the oldest post, 00:01, while the title is still the newest
    // one's. An archive page links to its neighbour without the folder.
    EXPECT_NE(c.find("<a href=\"2003-04.html#030001\" title=\"Newest\">3</a>"), std::string::npos) << c;
}

TEST_F(CalendarTest, emptyClassesImageArrowsAndConvertedTitles) {
    post("1049328060.txt", cp("Žluť\t\t\t\t\r\na"));
    s.edtCLASS_TITLE.clear();
    s.edtCLASS_WEEKEND.clear();
    s.edtARROWLEFT = "<img src=\"<!-- %IMG% -->l.gif\" />";
    s.dirPATHARCHIVES = "archiv/";
    s.rgCHARSET = 2;
    post("1046736000.txt", "Mar\t\t\t\t\r\nm");  // 2003-03-04
    const std::string c = calendar("2003-04", LinkForm::Archive);
    // An empty title class drops the attribute altogether, whereas an empty weekend class leaves
    // class="" in the cell. The archive page lies one folder down, so the image tag in the arrow
    // becomes ../img/.
    EXPECT_NE(c.find("<tr><td><a href=\"2003-03.html\"><img src=\"../img/l.gif\" /></a></td>"), std::string::npos) << c;
    EXPECT_NE(c.find("\t<td class=\"\">5</td>"), std::string::npos);  // Saturday without posts
    // The post is stored in the code page of cp(), and its title has to arrive here as UTF-8: two
    // bytes for each accented letter.
    EXPECT_NE(c.find("title=\"\xc5\xbd"
                     "lu\xc5\xa5\""),
              std::string::npos);
    EXPECT_NE(c.find(cp("duben 2003")), std::string::npos);  // only the day titles are converted
}

TEST_F(CalendarTest, leapFebruaryAndYearBoundaries) {
    post("1078012800.txt", "Leap\t\t\t\t\r\nx");  // 2004-02-29
    post("1072915200.txt", "Jan\t\t\t\t\r\nx");   // 2004-01-01
    post("1071000000.txt", "Dec\t\t\t\t\r\nx");   // 2003-12-09
    const std::string feb = calendar("2004-02", LinkForm::Archive);
    EXPECT_NE(feb.find(">29</a></td>"), std::string::npos);
    // The closing bracket and the opening one around the number keep the search from matching 30
    // inside a link or a class.
    EXPECT_EQ(feb.find(">30<"), std::string::npos);
    const std::string jan = calendar("2004-01", LinkForm::Archive);
    // January has to step back into the previous year for its left arrow, and forward within its
    // own year for the right one.
    EXPECT_NE(jan.find("<a href=\"2003-12.html\">"), std::string::npos);
    EXPECT_NE(jan.find("<a href=\"2004-02.html\">"), std::string::npos);
}

TEST_F(CalendarTest, generateToFileWritesTheNewestMonth) {
    post("1049328060.txt", "One\t\t\t\t\r\na");
    readPostIndex(ws);
    s.fileGENCAL = t.dir.file("cal.txt");
    ASSERT_TRUE(generateCalendarFile(ws));
    EXPECT_EQ(readFile(s.fileGENCAL).rfind("<table class=\"calendar_all\">", 0), 0u);
    EXPECT_EQ(t.host.messages.back(), "Completed.");
    // With its one post gone and the index read again there is no newest month, and the call
    // reports that by returning false.
    std::filesystem::remove(t.dir.file("site/data/1049328060.txt"));
    readPostIndex(ws);
    EXPECT_FALSE(generateCalendarFile(ws));
}

}  // namespace
}  // namespace pm
