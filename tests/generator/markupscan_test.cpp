#include "generator/markupscan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pm {
namespace {

// The references of a page as "line:text", and its anchors.
std::string refsOf(const PageMarkup& m) {
    std::string out;
    for (const auto& r : m.refs)
        out += std::to_string(r.line) + ":" + std::string(m.raw(r)) + (r.image ? "*" : "") + " ";
    for (const auto& id : m.ids) out += "#" + std::string(m.raw(id)) + " ";
    return out;
}

// Pages share a list (as every page of a site shares its archive list), which the scanner reads
// once and replays on the other pages. A replay must give what reading gives: the lines of the
// page it is on, and nothing where the page reads the same bytes in another state.
TEST(MarkupScanner, sharedPiecesGiveWhatReadingGives_whereverTheyStand) {
    initMarkupScanning();
    const std::string list =
        "<ul id=\"months\">\n<li><a href=\"2003-04.html\">April</a></li>\n"
        "<li><a href=\"2003-05.html\"><img src=\"may.gif\"></a></li>\n</ul>\n";
    struct Row {
        const char* name;
        std::string page;
        std::string refs;
    };
    const Row rows[] = {
        {"in the body", "<html><body>\n" + list + "<a href=\"end.html\">e</a>\n</body></html>\n",
         "3:2003-04.html 4:2003-05.html 4:may.gif* 6:end.html #months "},
        {"two lines further down", "<html><body>\n<p>x</p>\n<p>y</p>\n" + list + "</body></html>\n",
         "5:2003-04.html 6:2003-05.html 6:may.gif* #months "},
        {"inside a script it is text",
         "<html><head><script>\nvar s = '\n" + list + "';\n</script></head><body><a href=\"b.html\">b</a>\n",
         "8:b.html "},
        {"inside an unclosed comment it is text", "<html><body>\n<!-- old\n" + list + "<a href=\"c.html\">c</a>\n", ""},
        {"after the root element it is read all the same",
         "<html><body>\n<a href=\"a.html\">a</a>\n</body></html>\n" + list,
         "2:a.html 5:2003-04.html 6:2003-05.html 6:may.gif* #months "},
        {"twice on one page", "<html><body>\n" + list + list + "</body></html>\n",
         "3:2003-04.html 4:2003-05.html 4:may.gif* 7:2003-04.html 8:2003-05.html 8:may.gif* #months #months "},
    };
    // Alone, each page is read whole; with the others first, its pieces are replayed.
    for (const Row& row : rows) {
        MarkupScanner alone;
        PageMarkup m;
        alone.scanPage(row.page, m);
        EXPECT_EQ(refsOf(m), row.refs) << row.name;
    }
    SharedMarkup shared(16);
    MarkupScanner first(&shared), second(&shared);
    for (int round = 0; round < 2; ++round) {
        for (const Row& row : rows) {
            PageMarkup m;
            (round == 0 ? first : second).scanPage(row.page, m);
            EXPECT_EQ(refsOf(m), row.refs) << row.name << ", round " << round;
        }
    }
}

// The first <meta charset> and <base> count, also when the element comes in a replayed piece.
TEST(MarkupScanner, aReplayedPieceKeepsTheFirstCharsetAndBase) {
    initMarkupScanning();
    const std::string head = "<meta charset=\"windows-1250\">\n<base href=\"http://a.cz/x/\">\n";
    SharedMarkup shared(4);
    MarkupScanner scanner(&shared);
    for (const std::string& page :
         {"<html><head>\n" + head + "</head><body></body></html>\n",
          "<html><head>\n<meta charset=\"UTF-8\">\n" + head + "</head><body></body></html>\n"}) {
        PageMarkup m;
        scanner.scanPage(page, m);
        const bool second = page.find("UTF-8") != std::string::npos;
        EXPECT_EQ(m.charset, second ? "UTF-8" : "windows-1250");
        EXPECT_EQ(m.charsetLine, 2);
        EXPECT_EQ(m.base, "http://a.cz/x/");
    }
}

}  // namespace
}  // namespace pm
