#pragma once

#include "generator/pagepipeline.h"

#include "project/uploadlist.h"

#include "base/fileio.h"

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pm {

class PageRecord;

// How a generation run reports how far it is, from 0 to 100.
using ProgressFn = std::function<void(int percent)>;
using LogFn = std::function<void(std::string line)>;

// The stages of a run, in run order, with the share of the progress bar each one fills.
enum class Stage { Gather, MainPage, MonthPages, CategoryPages, PostPages, Finish };
struct StageSpan {
    Stage stage;
    int from, to;  // percent
};
inline constexpr StageSpan kStages[] = {
    {Stage::Gather, 0, 2},          {Stage::MainPage, 2, 10},   {Stage::MonthPages, 10, 35},
    {Stage::CategoryPages, 35, 50}, {Stage::PostPages, 50, 95}, {Stage::Finish, 98, 100},
};
const StageSpan& stageSpan(Stage stage) noexcept;

// What a run changes, in one place: the files it writes (through one file writer, which
// compares each page with the file there and, with a page record, knows most files without
// reading them), the queue of generated files, the change keys it adds, its log lines and its
// progress, and whether it is asked to stop. Only the thread that runs the stages uses it,
// except probe(), which the pipeline's workers call.
class SiteWriter final : public PageSink {
public:
    struct Hooks {
        LogFn log;
        ProgressFn progress;
        std::stop_token stop;
    };
    // queue and changeKeys: the run's starting point (lstFILESFTP and lstCHANGED). record, when
    // given, is consulted and kept up to date for every page written or found in place.
    SiteWriter(FileQueue queue, std::vector<std::string> changeKeys, PageRecord* record, Hooks hooks);

    // Writes a page unless the file holds these bytes already; returns whether it wrote.
    bool writePage(const std::string& path, std::string_view bytes);
    // Any other file of the run (the send list), written as every file is.
    void writeFile(const std::string& path, std::string_view bytes);

    PageProbe probe(const std::string& path, std::string_view bytes) const override;
    bool knownPage(const std::string& path) const override;
    void note(std::string_view bytes, PageProbe& probe) const override;
    bool commit(const std::string& path, std::string_view bytes, const PageProbe& probe, UnnamedFile& ahead) override;

    // What a page kind tells of a page without making it: its path and its note, exactly as
    // render would fill them.
    using NameFn = std::function<void(std::size_t page, PageOut& out)>;

    // The pages of a stage through the pipeline, with the stage's progress and the stop token.
    // While the record is trusted (see trustRecord) and name is given, a page the record holds
    // is taken as in place without being made; any other is made and written here, in order.
    void writePages(Stage stage, PagePipeline& pipeline, const PagePipeline::RenderFn& render,
                    const PagePipeline::AfterFn& after, std::size_t pages, const NameFn& name = {});

    // Trust that every page the record holds is on disk with the bytes this run would make (the
    // run's inputs are those the record stands for, and its pages were found in place).
    void trustRecord(bool trusted) noexcept { trusted_ = trusted && record_ != nullptr; }
    // The pages of this run taken as in place without being made.
    std::size_t pagesSkipped() const noexcept { return skipped_; }

    FileQueue& queue() noexcept { return queue_; }
    const FileQueue& queue() const noexcept { return queue_; }
    // lstCHANGED as the run leaves it.
    const std::vector<std::string>& changeKeys() const noexcept { return changeKeys_; }
    // The change keys, moved out at the end of a run.
    std::vector<std::string> takeChangeKeys() noexcept { return std::move(changeKeys_); }
    bool hasChangeKey(std::string_view key) const;  // without regard to case
    void addChangeKey(const std::string& key);

    void log(std::string line) const;
    void beginStage(Stage stage);
    void endStage(Stage stage);
    // Throws RunStopped when a stop was asked for.
    void checkStop() const;
    std::stop_token stopToken() const noexcept { return hooks_.stop; }

private:
    void progress(int percent);
    FileWriter files_;
    FileQueue queue_;
    std::vector<std::string> changeKeys_;
    std::unordered_set<std::string> foldedKeys_;  // lower case
    PageRecord* record_;
    Hooks hooks_;
    int shown_ = -1;
    bool trusted_ = false;
    std::size_t skipped_ = 0;
};

}  // namespace pm
