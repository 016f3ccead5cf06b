// The all-archives page: both archive link lists and the calendar of the newest month.

#include "generator/pageframe.h"
#include "generator/stages.h"

namespace pm {

void writeAllArchivesPage(const RunInputs& in, const std::optional<std::string>& newestMonth, SiteWriter& out) {
    const ProjectSettings& s = in.s;
    std::string page =
        loadTemplateLines(requireTemplate(s.allarchiveTEMPLATE, "the all-archives page (Template for All Archives)"));
    fillPageFrame(page, in, LinkForm::Archive, in.archiveLists(LinkForm::Archive), kAllArchivesFrame);
    // Without a post on the main page the calendar shows the newest month that has posts.
    std::optional<std::string> month = newestMonth;
    if (!month && !in.stats.records.empty()) month = in.stats.records.front().monthKey;
    std::string made;
    if (month) replaceIn(page, ph::CALENDAR, in.calendar(*month, LinkForm::Archive, made));
    const std::string path = in.archiveFolder + s.edtARCHIVEALLNAME;
    out.writePage(path, page);
    out.queue().pushFront(path);
}

}  // namespace pm
