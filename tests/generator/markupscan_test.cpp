#include "generator/markupscan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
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

// Numbers in the order texts are first met, as the site check's table gives them.
class Numbering final : public RefNumbering {
public:
    std::uint32_t number(std::string_view raw) override {
        return numbers_.try_emplace(std::string(raw), static_cast<std::uint32_t>(numbers_.size())).first->second;
    }

private:
    std::map<std::string, std::uint32_t> numbers_;
};

// A replayed piece hands over the numbers its references got when it was first read, so each
// must still be the number of its own text: elements that give nothing (a cell with a class, a
// link without an address) are left out of the piece, and must not move the numbers along.
TEST(MarkupScanner, aReplayedPieceNumbersEachReferenceAsItsText) {
    initMarkupScanning();
    const std::string list =
        "<ul class=\"months\">\n<li class=\"m\"><a href=\"2003-04.html\" title=\"April\">April</a></li>\n"
        "<li><a class=\"x\">none</a><td class=\"c\">x</td><a href=\"2003-05.html\"><img src=\"may.gif\" "
        "srcset=\"may2.gif 2x, may3.gif 3x\" alt=\"m\"></a></li>\n"
        "<li><input type=\"image\" src=\"go.gif\"><a name=\"n\" id=\"i\" href=\"#top\">t</a></li>\n</ul>\n";
    const std::string pages[] = {
        "<html><body>\n<p>one</p>\n" + list + "</body></html>\n",
        "<html><body>\n<p>two</p>\n<p>lines</p>\n" + list + list + "</body></html>\n",
    };
    const std::string refs = "2003-04.html 2003-05.html may.gif* may2.gif* may3.gif* go.gif* #top ";
    SharedMarkup shared(4);
    Numbering numbering;
    MarkupScanner first(&shared, &numbering), second(&shared, &numbering);
    Numbering check;
    int numbered = 0;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& page : pages) {
            PageMarkup m;
            (round == 0 ? first : second).scanPage(page, m);
            std::string texts;
            for (const auto& r : m.refs) {
                const std::string text(m.raw(r));
                if (texts.find(text + (r.image ? "* " : " ")) == std::string::npos)
                    texts += text + (r.image ? "* " : " ");
                if (r.number == kUnnumbered) continue;
                ++numbered;
                EXPECT_EQ(r.number, numbering.number(text)) << text << ", round " << round;
            }
            EXPECT_EQ(texts, refs) << "round " << round;
            EXPECT_NE(refsOf(m).find("#i #n "), std::string::npos) << "round " << round;
        }
    }
    // Every reference of the list comes in a shared piece.
    EXPECT_GE(numbered, 4 * 7);
}

}  // namespace
}  // namespace pm
