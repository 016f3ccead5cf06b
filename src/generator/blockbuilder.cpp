/*
 * Renders one post into a template block by replacing placeholders in an order that depends on the
 * kind of page. buildBlock prepares the body in the scratch, then StepMaker turns the variant's
 * ops into find-and-replace steps and applies them to a copy of the block; the finished text ends
 * up in the scratch's block string. A long post on the main page takes a second run for the part
 * after its content. Steps hold views, not copies, so the values and scratch strings must stay put
 * until the steps are applied. The caller carries previousDate from post to post, so posts must be
 * rendered in page order.
 */
#include "generator/blockbuilder.h"

#include "project/projectsettings.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/text.h"
#include "base/texthelpers.h"

#include <algorithm>

namespace pm {

namespace {

using Op = BlockOp;

// The orders below differ between the pages on purpose: each is the order in which that page
// has always filled its placeholders, and a value that holds a placeholder shows the difference.
constexpr Op kMainOrder[] = {Op::DateGroup, Op::DateX, Op::Time,    Op::Permalink, Op::SeoPermalink, Op::Includes,
                             Op::Anchor,    Op::SeoId, Op::TitleX,  Op::Title10,   Op::Title,        Op::ArchLink,
                             Op::Category,  Op::Perex, Op::Content, Op::Img,       Op::Author,       Op::AuthorMail};
// The tail of a long post on the main page: the block after its content, filled again.
constexpr Op kMainTailOrder[] = {
    Op::ReplaceList,        Op::Time,     Op::Permalink,  Op::SeoPermalink, Op::Anchor, Op::SeoId,
    Op::ArchLink,           Op::Includes, Op::TitleX,     Op::Title10,      Op::Title,  Op::Category,
    Op::IncludesIfCategory, Op::Author,   Op::AuthorMail, Op::Includes};
// The includes run three times because the category, the author and the content may each bring in
// include placeholders. Perex and Content come after the title and author steps, so a title
// placeholder written inside a post's body stays unfilled here.
constexpr Op kArchiveOrder[] = {Op::DateGroup, Op::DateX,   Op::Time,    Op::Permalink, Op::SeoPermalink,
                                Op::ArchLink,  Op::Anchor,  Op::SeoId,   Op::Includes,  Op::Category,
                                Op::TitleX,    Op::Title10, Op::Title,   Op::Author,    Op::AuthorMail,
                                Op::Includes,  Op::Perex,   Op::Content, Op::Img,       Op::Includes};
// Img follows Content here as in the other orders, so an image placeholder inside the body is
// filled too. Calendar comes last and reaches whatever the earlier values brought in.
constexpr Op kPostPageOrder[] = {Op::DateAlways, Op::DateX,        Op::Time,    Op::Permalink, Op::PreviousPost,
                                 Op::NextPost,   Op::SeoPermalink, Op::Anchor,  Op::SeoId,     Op::Includes,
                                 Op::TitleX,     Op::Title10,      Op::Title,   Op::PostTitle, Op::KeywordsFirst,
                                 Op::ArchLink,   Op::Category,     Op::Content, Op::Img,       Op::Author,
                                 Op::AuthorMail, Op::Calendar};
// Placeholders without a step here, such as the permalink or the author, stay in the preview's
// text.
constexpr Op kPreviewOrder[] = {Op::DateOnly, Op::Time, Op::Title, Op::Content, Op::Img};

// The early return matters: a negative n cast to size_t would be huge and give back the whole
// text. A text shorter than n comes back whole.
std::string firstChars(std::string_view text, int n) {
    if (n <= 0) return {};
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

}  // namespace

// Only blanks and double quotes change: My "new" post becomes My%20_new_%20post.
void titleXInPlace(std::string& title) {
    replaceAllInPlace(title, " ", "%20");
    replaceAllInPlace(title, "\"", "_");
}

std::string titleX(std::string_view title) {
    std::string t(title);
    titleXInPlace(t);
    return t;
}

// Cuts first and drops characters afterwards, so the result can be shorter than ten: "Mr. Smith &
// Co" is cut to "Mr. Smith " and becomes "MrSmith".
std::string title10(std::string_view title) {
    std::string t(title.substr(0, 10));
    std::erase_if(t, [](char c) { return c == ' ' || c == '.' || c == '&'; });
    return codepage::toAscii(t);
}

const RenderVariant kMainPageRender{LongPostMode::HeadLinkTail, ExcerptMode::Plain, BreakMode::Lf,
                                    CharsetScope::WholeBlock,   kMainOrder,         kMainTailOrder};
// The tail order is empty because only HeadLinkTail reads it; CutBody puts its link into the body
// before the steps run.
const RenderVariant kArchivePageRender{LongPostMode::CutBody,    ExcerptMode::WithLink, BreakMode::Cr,
                                       CharsetScope::WholeBlock, kArchiveOrder,         {}};
// Values converts what goes into the template and leaves the template's own text as it is.
const RenderVariant kPostPageRender{LongPostMode::WholeBody, ExcerptMode::None, BreakMode::Lf,
                                    CharsetScope::Values,    kPostPageOrder,    {}};
const RenderVariant kPreviewRender{LongPostMode::WholeBody, ExcerptMode::None, BreakMode::Lf,
                                   CharsetScope::None,      kPreviewOrder,     {}};

namespace {

// Turns the ops of an order into replacement steps over one text, making the values the steps
// need as it goes; the excerpt and the content are made where the order reaches them.
class StepMaker final {
public:
    // The step list is borrowed from the scratch, so only one StepMaker may work on a scratch at a
    // time. A new one counts the converted slots from zero again, which is fine once the steps of
    // the one before have been applied.
    StepMaker(const RenderVariant& v, const BlockSettings& bs, const BlockValues& values, BlockScratch& scratch)
        : v_(v), bs_(bs), values_(values), sc_(scratch), steps_(scratch.steps) {}

    // Fills text by the ops; bodyReady tells that sc_.body holds the prepared body.
    void run(PageText& text, std::span<const BlockOp> ops, std::string& previousDate) {
        steps_.clear();
        // Adding an op can already apply the steps gathered so far, as Perex does; the call after
        // the loop applies the rest.
        for (const BlockOp op : ops) add(text, op, previousDate);
        text.apply(steps_.data(), steps_.size());
        steps_.clear();
    }

private:
    // A value as it goes in: converted first when the variant converts values one by one.
    std::string_view value(std::string_view v) {
        if (v_.charset != CharsetScope::Values) return v;
        // Each call takes the next slot, with no bounds check. The post page order uses at most 13
        // of the 24 slots buildBlock provides, so new ops that convert a value must still fit.
        // Growing the vector here could move short strings and leave earlier steps with dangling
        // views.
        std::string& out = sc_.converted[used_++];
        out.assign(v);
        convertOutputInPlace(out, bs_.s.rgCHARSET);
        return out;
    }
    void step(std::string_view find, std::string_view v, bool all = true) { steps_.push_back({find, v, all}); }
    void includes() {
        if (bs_.includes != nullptr) bs_.includes->appendSteps(steps_);
    }
    void date(bool groupOnly, std::string& previousDate) {
        if (groupOnly) {
            // A repeated date adds no steps, so its placeholders stay in the block unfilled. For
            // posts dated A, A, B the first and third show a date. An empty dateString equals the
            // fresh memory and shows none either.
            if (values_.dateString == previousDate) return;
            previousDate.assign(values_.dateString);
        }
        step(ph::DATE, dateText());
        step(ph::DAY, values_.day);
        step(ph::MONTH, values_.month);
        step(ph::YEAR, values_.year);
    }
    std::string_view dateText() {
        // A null data pointer means not made yet. DATE and DATEX thus share one conversion and one
        // slot.
        if (dateView_.data() == nullptr) dateView_ = value(values_.date);
        return dateView_;
    }

    void add(PageText& text, BlockOp op, std::string& previousDate) {
        switch (op) {
            case Op::DateGroup:
                date(true, previousDate);
                break;
            case Op::DateAlways:
                date(false, previousDate);
                break;
            case Op::DateOnly:
                step(ph::DATE, dateText());
                break;
            case Op::DateX:
                step(ph::DATEX, dateText());
                break;
            case Op::Time:
                step(ph::TIME, values_.time);
                break;
            case Op::Permalink:
                step(ph::PERMALINK, value(values_.permalink));
                break;
            case Op::SeoPermalink:
                step(ph::SEOPERMALINK, values_.seoPermalink);
                break;
            case Op::ArchLink:
                step(ph::ARCHLINK, value(values_.archLink));
                break;
            case Op::Anchor:
                step(ph::ANCHOR, values_.anchor);
                break;
            case Op::SeoId:
                step(ph::SEOID, values_.seoId);
                break;
            case Op::Includes:
                includes();
                break;
            case Op::IncludesIfCategory:
                if (values_.hasCategory) includes();
                break;
            case Op::Category:
                if (values_.hasCategory) step(ph::CATEGORY, value(values_.category));
                break;
            case Op::TitleX:
                // Built in the scratch rather than in a local, because the step keeps a view of it
                // until the steps are applied.
                sc_.titleX.assign(values_.title);
                titleXInPlace(sc_.titleX);
                step(ph::TITLEX, value(sc_.titleX));
                break;
            case Op::Title10:
                sc_.title10 = title10(values_.title);
                step(ph::TITLE10, value(sc_.title10));
                break;
            case Op::Title:
                step(ph::TITLE, titleText());
                break;
            case Op::PostTitle:
                step(ph::POST_TITLE, titleText());
                break;
            case Op::KeywordsFirst:
                step(ph::KEYWORDS, value(values_.keywords), false);
                break;
            case Op::PreviousPost:
                step(ph::PREVIOUS_POST, value(values_.previousPost));
                break;
            case Op::NextPost:
                if (values_.hasNext) step(ph::NEXT_POST, value(values_.nextPost));
                break;
            case Op::Author:
                step(ph::AUTHOR, value(values_.author));
                break;
            case Op::AuthorMail:
                step(ph::AUTHOR_MAIL, value(values_.email));
                break;
            case Op::Perex:
                perex(text);
                break;
            case Op::Content:
                // Changes the body in place, so an order may hold Content only once, and Perex has
                // to come before it to read the body without the replace list. The body needs no
                // value() call because buildBlock has already converted it where the variant asks
                // for that.
                bs_.replaceList.apply(sc_.body);
                step(ph::CONTENT, sc_.body);
                break;
            case Op::Img:
                step(ph::IMG, value(values_.img));
                break;
            case Op::Calendar:
                step(ph::CALENDAR, values_.calendar);
                break;
            case Op::ReplaceList:
                // First in the tail order, so the list works on the template's own text before any
                // value goes in.
                bs_.replaceList.appendSteps(steps_);
                break;
        }
    }
    std::string_view titleText() {
        if (titleView_.data() == nullptr) titleView_ = value(values_.title);
        return titleView_;
    }
    // The opening of the post as plain text, made only for a block that shows it.
    void perex(PageText& text) {
        const int n = toInt(bs_.s.edtPEREX);
        // The pending steps are applied first because an include or a value may have brought in
        // the excerpt placeholder; only then does the search tell whether the excerpt is needed.
        text.apply(steps_.data(), steps_.size());
        steps_.clear();
        if (!text.contains(ph::PEREX)) return;
        const std::string plain = plainTextExcerpt(sc_.body);
        sc_.perex = firstChars(plain, n);
        // The link appears only when something was cut off: with n at 200, a text of 350
        // characters gets it and one of exactly 200 does not. With n at zero or below, any
        // non-empty text gives just the link.
        if (v_.excerpt == ExcerptMode::WithLink && plain.size() > static_cast<std::size_t>(std::max(n, 0))) {
            sc_.perex.append("<a href=\"").append(values_.postPage).append("\">...</a>");
        }
        step(ph::PEREX, sc_.perex);
    }

    const RenderVariant& v_;
    const BlockSettings& bs_;
    const BlockValues& values_;
    BlockScratch& sc_;
    std::vector<PageText::Step>& steps_;
    std::size_t used_ = 0;
    std::string_view dateView_, titleView_;
};

}  // namespace

void buildBlock(const RenderVariant& v, const BlockSettings& bs, const PageText& block, const BlockValues& values,
                std::string& previousDate, BlockScratch& sc) {
    const ProjectSettings& s = bs.s;
    // Enough room that no converted value moves while a step still points at it.
    if (sc.converted.size() < 24) sc.converted.resize(24);

    // The body first: cut, converted and broken into paragraphs as the variant says; the replace
    // list comes where the content goes in.
    std::string& body = sc.body;
    if (v.longPost == LongPostMode::CutBody) {
        const std::size_t more = findFast(values.body, ph::MORE);
        // Without a marker more is npos, and substr then takes the whole body.
        body.assign(values.body.substr(0, more));
        if (more != std::string::npos) {
            body.append(" <a href=\"")
                .append(values.postPage)
                .append("\">")
                .append(s.edtLONGPOSTSEPARATOR)
                .append("</a>");
        }
    } else {
        body.assign(values.body);
    }
    // Converted before the breaks go in. For WholeBlock the body must stay unconverted here, since
    // the finished block is converted later.
    if (v.charset == CharsetScope::Values) convertOutputInPlace(body, s.rgCHARSET);
    // Body lines end in CR LF, so mode 0 leaves the other half of the pair: "a\r\nb" becomes
    // "a\r<br />b" with Lf and "a<br />\nb" with Cr. Mode 1 turns an empty line into a paragraph
    // border but adds no outer <p> or </p>. Other modes leave the body alone.
    if (s.rgPARAGRAPH == 0) {
        replaceIn(body, v.breaks == BreakMode::Lf ? "\n" : "\r", "<br />");
    } else if (s.rgPARAGRAPH == 1) {
        replaceIn(body, "\r\n\r\n", "</p>\r\n<p>");
    }

    sc.text.assign(block);
    StepMaker(v, bs, values, sc).run(sc.text, v.order, previousDate);
    sc.text.handOver(sc.block);
    if (v.charset == CharsetScope::WholeBlock) convertOutputInPlace(sc.block, s.rgCHARSET);

    if (v.longPost != LongPostMode::HeadLinkTail) return;
    // A long post shows the text before "<!--more-->", a link to its page and the block's tail
    // (the part after its content), which is filled again, each part converted once.
    const std::size_t more = findFast(sc.block, ph::MORE);
    if (more == std::string::npos) return;
    sc.block.resize(more);
    sc.block.append(" <a href=\"").append(values.moreLink).append("\">").append(s.edtLONGPOSTSEPARATOR).append("</a>");
    // The tail comes from the unfilled template, not from the rendered text. A block without a
    // content placeholder has an empty tail.
    const std::string& k = block.str();
    const std::size_t c = findFast(k, ph::CONTENT);
    sc.tail = c == std::string::npos ? std::string() : k.substr(c + ph::CONTENT.size());
    sc.text = PageText(std::move(sc.tail));
    StepMaker(v, bs, values, sc).run(sc.text, v.tailOrder, previousDate);
    // The string was moved from above, which leaves its content unspecified, so it is emptied
    // before it is used again.
    sc.tail.clear();
    sc.text.handOver(sc.tail);
    convertOutputInPlace(sc.tail, s.rgCHARSET);
    sc.block += sc.tail;
}

}  // namespace pm
