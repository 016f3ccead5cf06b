#include "generator/generation.h"

#include "generator/runstamp.h"

#include "posts/changekeys.h"
#include "posts/postindex.h"
#include "posts/postsworkspace.h"

#include "base/datetime.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/host.h"
#include "base/parallel.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pm {

// ---- PostCache -------------------------------------------------------------------------------

void PostCache::load(const std::string& dataFolder, const std::vector<std::string>& files, PostDefaults defaults,
                     const std::function<void(CachedPost&)>& finish) {
    slots_.clear();
    byName_.clear();
    slots_.resize(files.size());
    byName_.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) byName_.emplace(files[i], i);
    // The defaults point into the settings, which do not change during the run.
    parallelFor(files.size(), [&](std::size_t i) {
        Slot& slot = slots_[i];
        try {
            const std::string bytes = readTextFile(dataFolder + files[i]);
            CachedPost& post = slot.post;
            post.record = parsePost(files[i], bytes, defaults, false);
            std::string& body = post.record.body;
            if (!body.empty()) post.lines = normalizeCrlf(body);
            post.rawSize = body.size();
            // Usually the stored body is its lines without the last line break: keep one copy.
            post.rawInLines = post.lines.compare(0, body.size(), body) == 0;
            if (post.rawInLines) std::string().swap(body);
            if (finish) finish(post);
        } catch (const Error& e) {
            slot.failed = true;
            slot.error = e.what();
        }
    });
}

void PostCache::releaseBody(std::string_view fileName) {
    const auto it = byName_.find(fileName);
    if (it == byName_.end()) return;
    CachedPost& post = slots_[it->second].post;
    std::string().swap(post.lines);
    std::string().swap(post.record.body);
    post.rawInLines = false;
}

std::size_t PostCache::indexOf(std::string_view fileName) const {
    const auto it = byName_.find(fileName);
    return it == byName_.end() ? std::string::npos : it->second;
}

const CachedPost& PostCache::at(std::size_t index, std::string_view fileName) const {
    if (index >= slots_.size())
        throw FileError("Cannot open file \"" + std::string(fileName) + "\". No such file or directory");
    const Slot& slot = slots_[index];
    if (slot.failed) throw FileError(slot.error);
    return slot.post;
}

const CachedPost* PostCache::find(std::size_t index) const noexcept {
    return index < slots_.size() && !slots_[index].failed ? &slots_[index].post : nullptr;
}

const CachedPost& PostCache::get(std::string_view fileName) const { return at(indexOf(fileName), fileName); }

const CachedPost& GenerationRun::entryPost(std::size_t entryIndex) const {
    return posts.at(entrySlots_[entryIndex], ws.index.entries()[entryIndex].fileName);
}

// ---- MonthStats ------------------------------------------------------------------------------

const MonthStats::Record* MonthStats::find(std::string_view monthKey) const {
    const auto it = byMonth.find(std::string(monthKey));
    return it == byMonth.end() ? nullptr : &records[it->second];
}

int MonthStats::count(std::string_view monthKey) const {
    const Record* r = find(monthKey);
    return r == nullptr ? 0 : r->count;
}

// ---- the run ---------------------------------------------------------------------------------

GenerationRun::GenerationRun(PostsWorkspace& w, ProgressFn progress)
    : ws(w), s(w.settings), replaceList(w.settings.lstREPLACE), progress_(std::move(progress)) {}

void GenerationRun::log(std::string line) const { ws.log.append(std::move(line)); }

std::string GenerationRun::toOutput(std::string_view text) const { return convertOutput(text, s.rgCHARSET); }

void GenerationRun::progress(int percent) const {
    if (progress_) progress_(std::clamp(percent, 0, 100));
}

bool GenerationRun::writePage(const std::string& path, std::string_view bytes) const {
    return writer_.write(path, bytes, WriteOptions{.skipIfUnchanged = true});
}

void GenerationRun::prepare() {
    mainFolder = addBackslash(s.pathMAIN);
    archiveFolder = mainFolder + toNativeSeparators(s.dirPATHARCHIVES);
    const std::string imgFolder = addBackslash(s.pathIMG);
    imgFromMain = relativeUrlPath(mainFolder, imgFolder);
    imgFromArchive = relativeUrlPath(addBackslash(archiveFolder), imgFolder);
    imgFromArchiveOut_ = toOutput(imgFromArchive);
    publishedCount = ws.index.publishedCount();
    names = DateNames::load(resolveConfFile(s.fileDATUM, s.pathCONF, ws.home));
    replaceList = ReplaceList(s.lstREPLACE);
    changeKeys_.clear();
    for (const auto& k : s.lstCHANGED) changeKeys_.insert(lowerAscii(k));
    posts.load(addBackslash(s.pathDATA), ws.index.files(), PostDefaults{s.edtAUTHOR, s.edtEMAIL},
               [this](CachedPost& p) {
                   p.dateTime = dateTimeFromUnix(p.record.unixTime);
                   p.dateString = formatDateMask(p.dateTime, names);
                   p.seoName = postSeoName(p.record.seoId, p.record.title, s.edtEXTENSION);
               });
    entrySlots_.clear();
    categoryTexts_.clear();
    for (const auto& e : ws.index.entries()) {
        entrySlots_.push_back(posts.indexOf(e.fileName));
        const CachedPost* post = posts.find(entrySlots_.back());
        if (post != nullptr && !post->record.category.empty() && !categoryTexts_.contains(post->record.category)) {
            categoryTexts_.emplace(post->record.category,
                                   replaceAll(s.edtCATEGDESC, "%cat_link%", categoryLink(post->record.category, "")));
        }
    }
}

void GenerationRun::addChangeKey(const std::string& key) {
    ws.settings.lstCHANGED.push_back(key);
    changeKeys_.insert(lowerAscii(key));
}

void GenerationRun::execute() {
    const Answer a = ws.ui().ask(std::string(kGenerateQuestion), Buttons::YesNoCancel);
    if (a == Answer::Cancel) return;
    run(a == Answer::Yes);
    if (ws.ui().ask(std::string(kOpenMainPageQuestion), Buttons::YesNo) == Answer::Yes) {
        ws.ui().openDocument(mainFolder + s.edtMAINHTML);
    }
    if (!s.fileRUN.empty()) ws.ui().openDocument(s.fileRUN);
}

void GenerationRun::run(bool all) {
    generateAll = all;
    includes.load(resolveConfFile(s.fileincludes, s.pathCONF, ws.home), ws.home.exeFolder());
    ws.requireProject();
    // A data folder that is gone or cannot be listed stops the run before anything is written:
    // read as empty, it would replace the whole site with an empty blog.
    readPostIndex(ws, DataFolder::MustExist);
    prepare();
    // A new archive folder would otherwise make the first page written into it fail.
    createFolder(archiveFolder);
    collectMonthStats();
    log("Generating blog...");
    progress(2);
    mainPage();
    progress(10);
    log("Generating archive files...");
    genArchiveFiles(false);
    progress(35);
    if (s.chkUSECATEGORY) genArchiveFiles(true);
    progress(50);
    log("Completed.");
    writeSendList();
    allArchivesPage();
    if (s.chkSEO) genPostPages();
    progress(98);
    readPostIndex(ws);
    stampGenerationRun(ws.home, s.pathMAIN);  // an open preview of the site reloads
    progress(100);
}

void GenerationRun::writeSendList() {
    std::string text;
    for (const auto& path : ws.uploads.lstFILESFTP) {
        text += baseName(path);
        text += "\r\n";
    }
    writeFile(addBackslash(s.pathCONF) + "send_ftp.txt", text);
}

// ---- rendering -------------------------------------------------------------------------------

PostContext GenerationRun::makePostContext(const CachedPost& post, PageKind kind) const {
    PostContext p;
    fillPostContext(p, post, kind);
    return p;
}

void GenerationRun::fillPostContext(PostContext& p, const CachedPost& post, PageKind kind) const {
    const PostRecord& r = post.record;
    p.record = &r;
    p.unix = std::to_string(r.unixTime);
    const DateTime& dt = post.dateTime;
    p.year = dt.year;
    p.month = dt.month;
    p.day = dt.day;
    p.hour = dt.hour;
    p.minute = dt.minute;
    p.second = dt.second;
    p.day2 = twoDigits(dt.day);
    p.month2 = twoDigits(dt.month);
    p.hour2 = twoDigits(dt.hour);
    p.minute2 = twoDigits(dt.minute);
    p.yearText = std::to_string(dt.year);
    p.dateString.assign(post.dateString);
    p.anchor.assign(p.day2).append(p.hour2).append(p.minute2);
    p.archivePage.assign(p.yearText).append(s.edtSEPARATOR).append(p.month2).append(".").append(s.edtEXTENSION);
    p.seoName.assign(post.seoName);
    p.postPage.assign(p.unix).append("-").append(p.seoName);
    p.body = post.lines;
    p.folder.assign(kind == PageKind::Main ? std::string_view(s.dirPATHARCHIVES) : std::string_view());
    p.imgPath.assign(kind == PageKind::Main ? imgFromMain : imgFromArchive);
    p.monthKey.assign(p.yearText).append("-").append(p.month2);
}

const std::string& GenerationRun::archiveCategoryText(std::string_view category) const {
    const auto it = categoryTexts_.find(category);
    if (it != categoryTexts_.end()) return it->second;
    thread_local std::string made;  // a post not among those read at the start: made here
    made = replaceAll(s.edtCATEGDESC, "%cat_link%", categoryLink(category, ""));
    return made;
}

void titleXInPlace(std::string& title) {
    replaceAllInPlace(title, " ", "%20");
    replaceAllInPlace(title, "\"", "_");
}

std::string titleX(std::string_view title) {
    std::string t(title);
    titleXInPlace(t);
    return t;
}

std::string title10(std::string_view title) {
    std::string t(title.substr(0, 10));
    std::erase_if(t, [](char c) { return c == ' ' || c == '.' || c == '&'; });
    return codepage::toAscii(t);
}

namespace {

std::string permalink(const PostContext& p, const ProjectSettings& s) {
    return replaceFirst(p.folder + p.archivePage + "#" + p.anchor, "-", s.edtSEPARATOR);
}

std::string firstChars(std::string_view text, int n) {
    if (n <= 0) return {};
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

}  // namespace

std::string GenerationRun::categoryLink(std::string_view category, std::string_view folder) const {
    return "<a href=\"" + std::string(folder) + categoryFileName(s, category) + "\">" + std::string(category) + "</a>";
}

std::string GenerationRun::renderPost(const std::string& block, const PostContext& p, std::string& previousDate) const {
    const PostRecord& r = *p.record;
    std::string R = block;
    if (p.dateString != previousDate) {
        replaceIn(R, ph::DATE, replaceAll(s.edtDATEFORM, "%date%", p.dateString));
        replaceIn(R, ph::DAY, p.day2);
        replaceIn(R, ph::MONTH, p.month2);
        replaceIn(R, ph::YEAR, p.yearText);
        previousDate = p.dateString;
    }
    replaceIn(R, ph::DATEX, replaceAll(s.edtDATEFORM, "%date%", p.dateString));
    const std::string time = p.hour2 + ":" + p.minute2;
    replaceIn(R, ph::TIME, time);
    const std::string perma = permalink(p, s);
    replaceIn(R, ph::PERMALINK, perma);
    const std::string seoPerma = p.folder + p.postPage;
    replaceIn(R, ph::SEOPERMALINK, seoPerma);
    includes.apply(R);

    std::string body(p.body);
    if (s.rgPARAGRAPH == 0) {
        replaceIn(body, "\n", "<br />");
    } else if (s.rgPARAGRAPH == 1) {
        replaceIn(body, "\r\n\r\n", "</p>\r\n<p>");
    }
    replaceIn(R, ph::ANCHOR, p.anchor);
    replaceIn(R, ph::SEOID, p.unix);
    const std::string tx = titleX(r.title);
    const std::string t10 = title10(r.title);
    const std::string archLink = p.folder + p.archivePage;
    replaceIn(R, ph::TITLEX, tx);
    replaceIn(R, ph::TITLE10, t10);
    replaceIn(R, ph::TITLE, r.title);
    replaceIn(R, ph::ARCHLINK, archLink);
    std::string categoryText;
    if (!r.category.empty()) {
        categoryText = replaceAll(s.edtCATEGDESC, "%cat_link%", categoryLink(r.category, p.folder));
        replaceIn(R, ph::CATEGORY, categoryText);
    }
    replaceIn(R, ph::PEREX, firstChars(plainTextExcerpt(body), toInt(s.edtPEREX)));
    replaceList.apply(body);
    replaceIn(R, ph::CONTENT, body);
    replaceIn(R, ph::IMG, p.imgPath);
    replaceIn(R, ph::AUTHOR, r.author);
    replaceIn(R, ph::AUTHOR_MAIL, r.email);
    convertOutputInPlace(R, s.rgCHARSET);

    const std::size_t more = findFast(R, ph::MORE);
    if (more != std::string::npos) {
        std::string result = R.substr(0, more);
        result += " <a href=\"" + s.dirPATHARCHIVES + p.postPage + "\">" + s.edtLONGPOSTSEPARATOR + "</a>";
        std::string tail;
        const std::size_t c = findFast(block, ph::CONTENT);
        if (c != std::string::npos) tail = block.substr(c + ph::CONTENT.size());
        replaceList.apply(tail);
        replaceIn(tail, ph::TIME, time);
        replaceIn(tail, ph::PERMALINK, perma);
        replaceIn(tail, ph::SEOPERMALINK, seoPerma);
        replaceIn(tail, ph::ANCHOR, p.anchor);
        replaceIn(tail, ph::SEOID, p.unix);
        replaceIn(tail, ph::ARCHLINK, archLink);
        includes.apply(tail);
        replaceIn(tail, ph::TITLEX, tx);
        replaceIn(tail, ph::TITLE10, t10);
        replaceIn(tail, ph::TITLE, r.title);
        if (!r.category.empty()) {
            replaceIn(tail, ph::CATEGORY, categoryText);
            includes.apply(tail);
        }
        replaceIn(tail, ph::AUTHOR, r.author);
        replaceIn(tail, ph::AUTHOR_MAIL, r.email);
        includes.apply(tail);
        convertOutputInPlace(tail, s.rgCHARSET);
        result += tail;
        R = std::move(result);
    }
    return R;
}

void GenerationRun::appendArchiveBlock(std::string& page, const PageText& block, const PostContext& p,
                                       std::string& previousDate) const {
    const PostRecord& r = *p.record;
    const std::size_t more = findFast(p.body, ph::MORE);
    // Each thread fills its blocks in the same buffers, so a block allocates almost nothing.
    thread_local std::string body, date, time, perma, tx, t10, perexText;
    thread_local PageText R;
    thread_local std::vector<PageText::Step> steps;
    body.assign(p.body.substr(0, more));
    if (more != std::string::npos) {
        body.append(" <a href=\"").append(p.postPage).append("\">").append(s.edtLONGPOSTSEPARATOR).append("</a>");
    }
    R.assign(block);
    steps.clear();
    date = replaceAll(s.edtDATEFORM, "%date%", p.dateString);
    if (p.dateString != previousDate) {
        steps.insert(steps.end(), {{ph::DATE, date}, {ph::DAY, p.day2}, {ph::MONTH, p.month2}, {ph::YEAR, p.yearText}});
        previousDate = p.dateString;
    }
    time.assign(p.hour2).append(":").append(p.minute2);
    perma.assign(p.folder).append(p.archivePage).append("#").append(p.anchor);
    replaceFirstInPlace(perma, "-", s.edtSEPARATOR);
    steps.insert(steps.end(), {{ph::DATEX, date},
                               {ph::TIME, time},
                               {ph::PERMALINK, perma},
                               {ph::SEOPERMALINK, p.postPage},
                               {ph::ARCHLINK, p.archivePage},
                               {ph::ANCHOR, p.anchor},
                               {ph::SEOID, p.unix}});
    includes.appendSteps(steps);
    if (!r.category.empty()) steps.push_back({ph::CATEGORY, archiveCategoryText(r.category)});
    tx.assign(r.title);
    titleXInPlace(tx);
    t10 = title10(r.title);
    steps.insert(steps.end(), {{ph::TITLEX, tx},
                               {ph::TITLE10, t10},
                               {ph::TITLE, r.title},
                               {ph::AUTHOR, r.author},
                               {ph::AUTHOR_MAIL, r.email}});
    includes.appendSteps(steps);
    R.apply(steps.data(), steps.size());
    if (s.rgPARAGRAPH == 0) {
        replaceIn(body, "\r", "<br />");
    } else if (s.rgPARAGRAPH == 1) {
        replaceIn(body, "\r\n\r\n", "</p>\r\n<p>");
    }
    const int perex = toInt(s.edtPEREX);
    steps.clear();
    // The excerpt is made only for a block that shows it.
    if (R.contains(ph::PEREX)) {
        const std::string plain = plainTextExcerpt(body);
        perexText = firstChars(plain, perex);
        if (plain.size() > static_cast<std::size_t>(std::max(perex, 0))) {
            perexText.append("<a href=\"").append(p.postPage).append("\">...</a>");
        }
        steps.push_back({ph::PEREX, perexText});
    }
    replaceList.apply(body);
    steps.insert(steps.end(), {{ph::CONTENT, body}, {ph::IMG, p.imgPath}});
    includes.appendSteps(steps);
    R.apply(steps.data(), steps.size());
    const std::size_t at = page.size();
    page += R.str();
    if (s.rgCHARSET != kCharsetWindows1250) {
        std::string converted = page.substr(at);
        convertOutputInPlace(converted, s.rgCHARSET);
        page.replace(at, std::string::npos, converted);
    }
}

}  // namespace pm
