/*
 * Fills the shared placeholders of a page by walking a caller's list of items and editing one text
 * in place. Each item works on what the earlier ones left, so a placeholder brought in by one
 * value can still be filled by a later item, while one brought in by the last item stays as it is.
 * The values come from the run's inputs and settings, and the archive lists arrive ready-made from
 * the caller.
 */
#include "generator/pageframe.h"

#include "base/texthelpers.h"

namespace pm {

void fillPageFrame(std::string& text, const RunInputs& in, LinkForm form, const ArchiveLists& lists,
                   std::span<const FrameItem> items) {
    const ProjectSettings& s = in.s;
    // The list's order is the order of work: with Includes first, as in kAllArchivesFrame, the
    // items after it also see the included text.
    for (const FrameItem item : items) {
        switch (item) {
            case FrameItem::Includes:
                in.includes.apply(text);
                break;
            case FrameItem::CategoryList:
                replaceIn(text, ph::CATEGORY_LIST, in.categoryLinkList(form));
                break;
            case FrameItem::CategoryListIfAny:
                if (!s.lstCATEGORY.empty()) replaceIn(text, ph::CATEGORY_LIST, in.categoryLinkList(form));
                break;
            case FrameItem::CategoryListOrEmpty:
                replaceIn(text, ph::CATEGORY_LIST, s.lstCATEGORY.empty() ? std::string() : in.categoryLinkList(form));
                break;
            case FrameItem::Archive:
                replaceIn(text, ph::ARCHIVE, lists.shown);
                break;
            case FrameItem::Archives:
                replaceIn(text, ph::ARCHIVES, lists.shown);
                break;
            case FrameItem::AllArchives:
                replaceIn(text, ph::ALL_ARCHIVES, lists.complete);
                break;
            case FrameItem::Charset:
                replaceIn(text, ph::CHARSET, charsetName(s.rgCHARSET));
                break;
            case FrameItem::Keywords:
                replaceFirstIn(text, ph::KEYWORDS, in.toOutput(s.edtKEYWORDS));
                break;
            case FrameItem::Build:
                replaceIn(text, ph::BUILD, in.fileVersion);
                break;
            case FrameItem::PostCount:
                replaceIn(text, ph::POST_COUNT, std::to_string(in.publishedCount));
                break;
        }
    }
}

}  // namespace pm
