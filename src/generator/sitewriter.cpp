#include "generator/sitewriter.h"

#include "generator/pagerecord.h"

#include "base/parallel.h"
#include "base/text.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace pm {

const StageSpan& stageSpan(Stage stage) noexcept {
    for (const StageSpan& span : kStages) {
        if (span.stage == stage) return span;
    }
    return kStages[0];
}

SiteWriter::SiteWriter(FileQueue queue, std::vector<std::string> changeKeys, PageRecord* record, Hooks hooks)
    : queue_(std::move(queue)), changeKeys_(std::move(changeKeys)), record_(record), hooks_(std::move(hooks)) {
    for (const auto& k : changeKeys_) foldedKeys_.insert(lowerAscii(k));
}

namespace {

void noteIdentity(PageProbe& p, const FileIdentity& id) {
    p.size = id.size;
    p.inode = id.inode;
    p.modifiedNs = id.modifiedNs;
    p.changedNs = id.changedNs;
}

}  // namespace

PageProbe SiteWriter::probe(const std::string& path, std::string_view bytes) const {
    PageProbe p;
    const std::optional<FileIdentity> id = fileIdentity(path);
    PageHash hash;
    if (record_ != nullptr) {
        hash = hashPage(bytes);
        p.hashHi = hash.hi;
        p.hashLo = hash.lo;
        p.hashed = true;
    }
    if (!id) {
        p.state = PageProbe::State::Missing;
        return p;
    }
    noteIdentity(p, *id);
    // A file as recorded holds the bytes hashed then; any other is read.
    if (record_ != nullptr) {
        if (const auto known = record_->trustedHash(path, id)) {
            p.state = *known == hash ? PageProbe::State::Unchanged : PageProbe::State::Differs;
            p.recorded = p.state == PageProbe::State::Unchanged;
            return p;
        }
    }
    p.state =
        id->size == bytes.size() && fileHolds(path, bytes) ? PageProbe::State::Unchanged : PageProbe::State::Differs;
    return p;
}

bool SiteWriter::knownPage(const std::string& path) const { return record_ != nullptr && record_->contains(path); }

void SiteWriter::note(std::string_view bytes, PageProbe& probe) const {
    if (record_ == nullptr) return;
    const PageHash hash = hashPage(bytes);
    probe.hashHi = hash.hi;
    probe.hashLo = hash.lo;
    probe.hashed = true;
}

bool SiteWriter::commit(const std::string& path, std::string_view bytes, const PageProbe& found, UnnamedFile& ahead) {
    PageProbe probe = found;
    bool wrote = false;
    // The identity of a page named here, known from its open file: a page the record keeps is
    // then not looked up again by its path, which on the one thread that writes cost as much as
    // naming it.
    std::optional<FileIdentity> placed;
    std::optional<FileIdentity>* const identity = record_ != nullptr ? &placed : nullptr;
    if (probe.state == PageProbe::State::Unknown) {
        // Taken for new: named if it is, looked at here if a file has the name.
        wrote = ahead.ready() && files_.place(ahead, path, identity);
        if (!wrote) probe = this->probe(path, bytes);
        if (wrote && record_ != nullptr && !probe.hashed) note(bytes, probe);
    }
    if (!wrote && probe.state != PageProbe::State::Unchanged) {
        // A new page is created complete (ahead by a worker, or here without a name); a changed
        // one is written beside and renamed over the old.
        wrote = (ahead.ready() && files_.place(ahead, path, identity)) ||
                files_.write(path, bytes, WriteOptions{.skipIfUnchanged = probe.state == PageProbe::State::Missing});
    }
    if (record_ != nullptr && probe.recorded) record_->markSeen(path);
    if (record_ != nullptr && !probe.recorded) {
        const PageHash hash{probe.hashHi, probe.hashLo};
        if (!wrote) {
            record_->put(path, hash, FileIdentity{probe.size, probe.inode, probe.modifiedNs, probe.changedNs});
        } else if (const auto id = placed ? placed : fileIdentity(path)) {
            record_->put(path, hash, *id);
        } else {
            record_->forget(path);
        }
    }
    return wrote;
}

bool SiteWriter::writePage(const std::string& path, std::string_view bytes) {
    UnnamedFile none;
    PageProbe p = probe(path, bytes);
    // Here the file is there as found unless it was missing: a missing one written meanwhile by
    // someone else is compared by the writer itself.
    return commit(path, bytes, p, none);
}

void SiteWriter::writeFile(const std::string& path, std::string_view bytes) { pm::writeFile(path, bytes); }

void SiteWriter::writePages(Stage stage, PagePipeline& pipeline, const PagePipeline::RenderFn& render,
                            const PagePipeline::AfterFn& after, std::size_t pages, const NameFn& name) {
    const StageSpan& span = stageSpan(stage);
    auto done = [&](std::size_t n) {
        progress(span.from + static_cast<int>((span.to - span.from) * n / std::max<std::size_t>(pages, 1)));
    };
    if (!trusted_ || !name) {
        pipeline.run(*this, render, after, done, hooks_.stop);
        return;
    }
    // The same pages in the same order as the pipeline gives them, with the same effects; only
    // a page the record does not hold is made (on this thread: there are none or few). Naming
    // every page costs more than all the rest here: on every core first, a failure kept for the
    // page it belongs to, so that the pages before it have had their effects when it is thrown.
    std::vector<PageOut> named(pages);
    std::vector<std::exception_ptr> failed(pages);
    parallelFor(pages, [&](std::size_t i) {
        try {
            name(i, named[i]);
        } catch (...) {
            failed[i] = std::current_exception();
        }
    });
    PageOut page;
    for (std::size_t i = 0; i < pages; ++i) {
        checkStop();
        if (failed[i]) std::rethrow_exception(failed[i]);
        page = std::move(named[i]);
        if (!page.path.empty() && record_->takeUnseen(page.path)) {
            ++skipped_;
        } else {
            page = PageOut{};
            render(i, 0, page);
            if (!page.path.empty()) writePage(page.path, page.bytes);
            std::string().swap(page.bytes);
        }
        after(i, page);
        done(i + 1);
    }
}

bool SiteWriter::hasChangeKey(std::string_view key) const { return foldedKeys_.contains(lowerAscii(key)); }

void SiteWriter::addChangeKey(const std::string& key) {
    changeKeys_.push_back(key);
    foldedKeys_.insert(lowerAscii(key));
}

void SiteWriter::log(std::string line) const {
    if (hooks_.log) hooks_.log(std::move(line));
}

void SiteWriter::beginStage(Stage stage) {
    checkStop();
    progress(stageSpan(stage).from);
}

void SiteWriter::endStage(Stage stage) { progress(stageSpan(stage).to); }

void SiteWriter::checkStop() const {
    if (hooks_.stop.stop_requested()) throw RunStopped();
}

void SiteWriter::progress(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == shown_) return;
    shown_ = percent;
    if (hooks_.progress) hooks_.progress(percent);
}

}  // namespace pm
