#pragma once

#include "generator/runinputs.h"

#include <span>
#include <string>

namespace pm {

// The page placeholders outside the posts that pages share: each page kind fills its own of
// them, in an order of its own, which the tables below keep as data.
enum class FrameItem {
    Includes,
    CategoryList,         // the category link list, "<ul></ul>" without categories
    CategoryListIfAny,    // left unfilled without categories
    CategoryListOrEmpty,  // an empty text without categories
    Archive,              // the shown archive list
    Archives,             // the shown archive list, under its all-archives name
    AllArchives,          // the complete archive list
    Charset,
    Keywords,  // edtKEYWORDS, first occurrence only
    Build,
    PostCount,
};

inline constexpr FrameItem kMainPageFrame[] = {FrameItem::CategoryListIfAny, FrameItem::Archive, FrameItem::Charset,
                                               FrameItem::Keywords,          FrameItem::Build,   FrameItem::PostCount,
                                               FrameItem::Includes};
inline constexpr FrameItem kArchivePageFrame[] = {FrameItem::Archive,      FrameItem::Charset,   FrameItem::Keywords,
                                                  FrameItem::CategoryList, FrameItem::PostCount, FrameItem::Includes};
inline constexpr FrameItem kAllArchivesFrame[] = {FrameItem::Includes,  FrameItem::Archives,    FrameItem::AllArchives,
                                                  FrameItem::Build,     FrameItem::Charset,     FrameItem::Keywords,
                                                  FrameItem::PostCount, FrameItem::CategoryList};
inline constexpr FrameItem kPostPageFrame[] = {FrameItem::CategoryListIfAny, FrameItem::Archive,   FrameItem::Build,
                                               FrameItem::Charset,           FrameItem::PostCount, FrameItem::Includes};
inline constexpr FrameItem kFormattedListFrame[] = {FrameItem::Includes,
                                                    FrameItem::Archive,
                                                    FrameItem::Build,
                                                    FrameItem::Charset,
                                                    FrameItem::Keywords,
                                                    FrameItem::PostCount,
                                                    FrameItem::CategoryListOrEmpty};
inline constexpr FrameItem kCompressorFrame[] = {FrameItem::Includes};
inline constexpr FrameItem kCompressorFrameAfter[] = {FrameItem::Charset, FrameItem::Keywords};

// Fills the items in their order into text; lists are the archive lists in the page's form.
void fillPageFrame(std::string& text, const RunInputs& in, LinkForm form, const ArchiveLists& lists,
                   std::span<const FrameItem> items);

}  // namespace pm
