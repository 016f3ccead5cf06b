#pragma once

#include "generator/template.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct ProjectSettings;

// The title as <!-- %TITLEX% --> shows it (blanks as "%20", quotes as "_"), and as
// <!-- %TITLE10% --> does (its first ten characters without blanks, dots and "&", in ASCII).
void titleXInPlace(std::string& title);
std::string titleX(std::string_view title);
std::string title10(std::string_view title);

// One step of a post render, in the order a variant lists them. Each placeholder step replaces
// every occurrence of its placeholder unless said otherwise.
enum class BlockOp : unsigned char {
    DateGroup,   // DATE, DAY, MONTH, YEAR for the first post of each date on the page
    DateAlways,  // DATE, DAY, MONTH, YEAR
    DateOnly,    // DATE
    DateX,
    Time,
    Permalink,
    SeoPermalink,
    ArchLink,
    Anchor,
    SeoId,
    Includes,
    IncludesIfCategory,  // the includes again, when the post has a category
    Category,            // when the post has one
    TitleX,
    Title10,
    Title,
    PostTitle,
    KeywordsFirst,  // the first occurrence only
    PreviousPost,
    NextPost,  // when the next entry is a published post
    Author,
    AuthorMail,
    Perex,
    Content,
    Img,
    Calendar,
    ReplaceList,  // the replace list over the text itself
};

// Where the renders of a post differ between the pages that show it.
enum class LongPostMode {
    HeadLinkTail,  // the text before "<!--more-->", a link to the post page and the block's tail
    CutBody,       // the body cut before "<!--more-->" and followed by the link
    WholeBody,     // the marker stays in the body as a comment
};
enum class ExcerptMode { Plain, WithLink, None };
// Paragraph mode 0 turns every LF into "<br />", or (month and category pages) every CR.
enum class BreakMode { Lf, Cr };
enum class CharsetScope {
    WholeBlock,  // the rendered block as a whole
    Values,      // every value taken from the post or the settings, before it goes in
    None,
};

struct RenderVariant {
    LongPostMode longPost;
    ExcerptMode excerpt;
    BreakMode breaks;
    CharsetScope charset;
    std::span<const BlockOp> order;
    std::span<const BlockOp> tailOrder;  // HeadLinkTail: the steps over the tail
};

// The values of one render: what a post's placeholders become (Windows-1250; converted by the
// builder as the variant says). folder is the link prefix of the page; the folder, image base
// and the date group's memory are the caller's.
struct BlockValues {
    std::string_view date, day, month, year, time;
    std::string_view permalink, seoPermalink, archLink, anchor, seoId;
    std::string_view title, author, email, keywords;
    std::string_view category;  // the category text
    bool hasCategory = false;
    std::string_view previousPost, nextPost;
    bool hasNext = false;
    std::string_view img;
    std::string_view calendar;  // already in the page's character set
    std::string_view body;      // as lines, each ended by CR LF
    std::string_view postPage;  // the post's page, from the page (for the links of long posts)
    std::string_view moreLink;  // the post's page from the main folder (HeadLinkTail)
    std::string_view dateString;
};

// What a worker keeps from one render to the next, so that a render allocates almost nothing.
struct BlockScratch {
    PageText text;
    std::vector<PageText::Step> steps;
    std::string body, perex, date, titleX, title10, tail, block;
    std::vector<std::string> converted;  // values converted one by one (CharsetScope::Values)
};

// The settings and lists a render reads.
struct BlockSettings {
    const ProjectSettings& s;
    const IncludeList* includes = nullptr;  // none: Includes steps do nothing
    const ReplaceList& replaceList;
};

// Renders block (a content block, or a whole post-page template) for the values, as the variant
// says; previousDate is the date group's memory of the page. The result is in scratch.text.
void buildBlock(const RenderVariant& variant, const BlockSettings& settings, const PageText& block,
                const BlockValues& values, std::string& previousDate, BlockScratch& scratch);

// The variants of the pages that render posts.
extern const RenderVariant kMainPageRender;
extern const RenderVariant kArchivePageRender;
extern const RenderVariant kPostPageRender;
extern const RenderVariant kPreviewRender;

}  // namespace pm
