#include "generator/generation.h"

#include "generator/inputshash.h"
#include "generator/pagerecord.h"
#include "generator/runstamp.h"
#include "generator/stages.h"

#include "posts/postindex.h"
#include "posts/postsworkspace.h"

#include "base/fileio.h"
#include "base/paths.h"

namespace pm {

void writeSendList(const RunInputs& in, SiteWriter& out) {
    std::string text;
    for (const auto& path : out.queue()) {
        text += baseName(path);
        text += "\r\n";
    }
    out.writeFile(addBackslash(in.s.pathCONF) + "send_ftp.txt", text);
}

void writeSite(const RunInputs& in, SiteWriter& out) {
    // A new archive folder would otherwise make the first page written into it fail.
    createFolder(in.archiveFolder);
    out.log("Generating blog...");
    out.beginStage(Stage::MainPage);
    const MainPageFacts facts = writeMainPage(in, out);
    out.beginStage(Stage::MonthPages);
    out.log("Generating archive files...");
    writeMonthPages(in, facts.countText, out);
    out.beginStage(Stage::CategoryPages);
    if (in.s.chkUSECATEGORY) writeCategoryPages(in, facts.countText, out);
    out.beginStage(Stage::PostPages);
    out.log("Completed.");
    writeSendList(in, out);
    writeAllArchivesPage(in, facts.newestMonth, out);
    if (in.s.chkSEO) writePostPages(in, out);
    out.beginStage(Stage::Finish);
}

SiteRun::SiteRun(PostsWorkspace& ws, bool generateAll)
    : in_(gatherRunInputs(ws, generateAll)), queue_(ws.uploads.lstFILESFTP), changeKeys_(ws.settings.lstCHANGED) {}

void SiteRun::write(const RunControl& control) {
    progress_ = control.progress;
    // The record of the pages written before; a home to keep it in is needed (tests may run
    // without one, and then every page is compared by reading it).
    const bool keepRecord = !in_.home.home.empty();
    const std::string recordFile = keepRecord ? PageRecord::fileFor(in_.home, in_.mainFolder) : std::string();
    PageRecord record = keepRecord ? PageRecord::load(recordFile, in_.mainFolder) : PageRecord(in_.mainFolder);
    SiteWriter out(std::move(queue_), std::move(changeKeys_), keepRecord ? &record : nullptr,
                   SiteWriter::Hooks{control.log, control.progress, control.stop});
    // A run from the inputs of the last run over every page, whose pages are all still in place,
    // would make those pages again byte for byte: it takes them as they are.
    const std::optional<PageHash> inputs = keepRecord ? hashRunInputs(in_) : std::nullopt;
    const bool trusted = inputs && record.inputs() == inputs && record.allPagesInPlace();
    out.trustRecord(trusted);
    // A run that makes no month or post page needs a calendar or two: those are made as asked.
    if (!trusted) gatherCalendars(in_);
    auto keep = [&](bool done) {
        queue_ = std::move(out.queue());
        changeKeys_ = out.takeChangeKeys();
        pagesSkipped_ = out.pagesSkipped();
        if (!keepRecord) return;
        if (done && in_.generateAll && inputs && !record.repeatedPath()) {
            // Every page of these inputs was written or found in place: the record stands for them.
            record.forgetUnseen();
            record.setInputs(inputs);
        } else if (!(done && trusted)) {
            // Pages of other inputs, or only some of them: the record stands for no run.
            record.setInputs(std::nullopt);
        }
        // A record that cannot be written costs only the reading back next time.
        try {
            if (record.changed()) record.save(recordFile);
        } catch (const Error&) {
        }
    };
    try {
        writeSite(in_, out);
    } catch (...) {
        keep(false);
        throw;
    }
    keep(true);
    written_ = true;
}

void SiteRun::finish(PostsWorkspace& ws) {
    ws.uploads.lstFILESFTP = std::move(queue_);
    ws.settings.lstCHANGED = std::move(changeKeys_);
    if (!written_) return;
    readPostIndex(ws);
    stampGenerationRun(ws.home, ws.settings.pathMAIN);  // an open preview of the site reloads
    if (progress_) progress_(stageSpan(Stage::Finish).to);
}

void generateSite(PostsWorkspace& ws, bool generateAll, const RunControl& control) {
    SiteRun run(ws, generateAll);
    RunControl c = control;
    if (!c.log) c.log = [&ws](std::string line) { ws.log.append(std::move(line)); };
    try {
        run.write(c);
    } catch (...) {
        run.finish(ws);
        throw;
    }
    run.finish(ws);
}

}  // namespace pm
