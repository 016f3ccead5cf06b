/*
 * Runs the editing of one post, from the selected tree node to its file in the data folder and
 * back. showPost and showNothing fill the EditorSession that all commands share; newPost and
 * editPost put it into an editing mode, and savePost and closePost return it to Viewing. savePost
 * and deletePost also keep the post index and lstCHANGED in step with the files. The text belongs
 * to the session and is fetched from the attached editor when something reads it.
 */
#include "posts/editor.h"

#include "posts/changekeys.h"
#include "posts/postindex.h"
#include "posts/postrecord.h"
#include "posts/postsworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/host.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

#include <algorithm>
#include <cstdio>

namespace pm {

namespace {

// An untouched mask such as "__.__.____" counts as blank, and so does an empty text.
bool allBlank(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c == ' ' || c == '.' || c == ':' || c == '_'; });
}

// Digits of one field of a date or time; blanks count as nothing. -1 when it holds another char.
int fieldValue(std::string_view part, bool& empty) {
    // Blanks are skipped wherever they stand, so "1 2" reads as 12 and "__" gives 0 with empty
    // set; the flag tells that 0 from a typed "00".
    empty = true;
    int v = 0;
    for (const char c : part) {
        if (c == ' ' || c == '_') continue;
        if (c < '0' || c > '9') return -1;
        empty = false;
        v = v * 10 + (c - '0');
        // Stops a long run of digits before v can overflow; the ranges the callers accept are far
        // narrower.
        if (v > 100000) return -1;
    }
    return v;
}

// n separators give n + 1 parts, empty ones included: "7::5" gives "7", "" and "5", and an empty
// text gives one empty part. The parts are views, so they last no longer than the text behind t.
std::vector<std::string_view> splitAt(std::string_view t, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto pos = t.find(sep, start);
        parts.push_back(t.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return parts;
}

// Leaves mode and saveEnabled alone; savePost and closePost reset those themselves.
void leaveEditingLook(EditorSession& e) {
    e.seoEditable = false;
    e.editSeoEnabled = false;
    e.autosaveRunning = false;
}

// The autosave interval in milliseconds while autosave is on. Read before anything changes, so
// that a bad interval stops the command with the editor as it was.
std::optional<int> autosaveInterval(const PostsWorkspace& ws) {
    if (!ws.app.chkAUTOSAVE) return std::nullopt;
    // Minutes become milliseconds: "5" gives 300000.
    return toInt(ws.app.edtAUTOSAVE) * 60000;
}

// Without an interval autosaveRunning stays as it is; it is not cleared here.
void enterEditingLook(EditorSession& e, std::optional<int> autosaveMs) {
    if (autosaveMs) {
        e.autosaveIntervalMs = *autosaveMs;
        e.autosaveRunning = true;
    }
}

std::string dataFolder(const PostsWorkspace& ws) { return addBackslash(ws.settings.pathDATA); }

}  // namespace

std::string formatDateField(const DateTime& dt) {
    // The usual form needs 10 characters and the terminator; snprintf cuts a longer one instead of
    // writing past the buffer.
    char b[16];
    std::snprintf(b, sizeof b, "%02d.%02d.%04d", dt.day, dt.month, dt.year);
    return b;
}

std::string formatTimeField(const DateTime& dt) {
    return twoDigits(dt.hour) + ":" + twoDigits(dt.minute) + ":" + twoDigits(dt.second);
}

std::optional<DateTime> parseDateField(std::string_view text) {
    const std::string_view t = trim(text);
    // A blank date is a valid answer, not an error: savePost then uses the current time.
    if (t.empty() || allBlank(t)) return std::nullopt;
    const auto parts = splitAt(t, '.');
    if (parts.size() == 3) {
        DateTime dt;
        bool e1 = false, e2 = false, e3 = false;
        dt.day = fieldValue(parts[0], e1);
        dt.month = fieldValue(parts[1], e2);
        dt.year = fieldValue(parts[2], e3);
        // The order matters: daysInMonth is asked only when year and month are in range. A wrong
        // character gives -1 and fails a lower bound. "31.04.2003" fails at the last test, April
        // having 30 days.
        if (!e1 && !e2 && !e3 && dt.day > 0 && dt.month >= 1 && dt.month <= 12 && dt.year >= 1 && dt.year <= 9999 &&
            dt.day <= daysInMonth(dt.year, dt.month)) {
            return dt;
        }
    }
    throw Error("'" + std::string(text) + "' is not a valid date");
}

// Missing parts count as zero too: "7:30" gives 07:30:00 and an empty text gives midnight. The
// date members keep their defaults, so the caller takes only the time from the result.
DateTime parseTimeField(std::string_view text) {
    const auto parts = splitAt(text, ':');
    DateTime dt;
    bool ok = parts.size() >= 1 && parts.size() <= 3;
    int values[3] = {0, 0, 0};
    // With more than three parts ok is already false and the loop does not start, which keeps i
    // inside values.
    for (std::size_t i = 0; ok && i < parts.size(); ++i) {
        bool empty = false;
        const int v = fieldValue(parts[i], empty);
        if (v < 0) ok = false;
        values[i] = empty ? 0 : v;
    }
    if (ok && values[0] <= 23 && values[1] <= 59 && values[2] <= 59) {
        dt.hour = values[0];
        dt.minute = values[1];
        dt.second = values[2];
        return dt;
    }
    throw Error("'" + std::string(text) + "' is not a valid time");
}

// Judges by the name alone, without looking at the disk, and accepts ".txt" anywhere in it.
bool isPostNode(std::string_view nodeText) noexcept { return nodeText.find(".txt") != std::string_view::npos; }

// Used for viewing and as a step of editPost, savePost, closePost and deletePost. It does not
// touch mode or saveEnabled; the callers set those.
void showPost(PostsWorkspace& ws, std::string_view nodeText) {
    EditorSession& e = ws.editor;
    e.editEnabled = false;
    if (!isPostNode(nodeText)) {
        showNothing(ws);
        return;
    }
    const std::string name = fileNameOfKey(nodeText);
    e.editEnabled = true;
    e.shownPost = std::string(nodeText);
    e.fields.findKeywords.clear();
    // Date and time come from the Unix time in the file name, not from the file's contents.
    const PostName pn = parsePostName(name);
    const DateTime dt = dateTimeFromUnix(pn.unixTime);
    e.fields.date = formatDateField(dt);
    e.fields.time = formatTimeField(dt);
    const PostRecord r =
        parsePost(name, readTextFile(dataFolder(ws) + name), PostDefaults{ws.settings.edtAUTHOR, ws.settings.edtEMAIL});
    e.fields.findKeywords = r.findKeywords;
    e.fields.keywords = r.keywords;
    e.fields.title = r.title;
    e.fields.author = r.author;
    e.fields.email = r.email;
    e.fields.category = r.category;
    e.fields.seo = r.seoId;  // after the title, so the stored value wins
    e.fields.publish = r.published;
    // Also drops an edit the session had not copied yet, because setBody clears the stale flag.
    e.setBody(r.editorBody);
}

void showNothing(PostsWorkspace& ws) {
    EditorSession& e = ws.editor;
    e.editEnabled = false;
    e.shownPost.clear();
    // A fresh EditorFields has publish set to true, so the present state has to be carried across
    // the reset.
    const bool publish = e.fields.publish;
    e.fields = EditorFields{};
    e.fields.publish = publish;
    e.setBody({});
}

void newPost(PostsWorkspace& ws) {
    EditorSession& e = ws.editor;
    e.previousNewestPost.reset();
    ws.requireProject();
    const std::optional<int> autosaveMs = autosaveInterval(ws);
    // Taken while the new post does not exist yet, since afterwards that post could itself be the
    // newest. savePost lists both as changed.
    e.previousNewestPost = ws.index.newestPublished();
    enterEditingLook(e, autosaveMs);
    const DateTime now = nowLocal();
    e.fields.date = formatDateField(now);
    e.fields.time = formatTimeField(now);
    e.fields.title.clear();
    e.fields.keywords.clear();
    e.fields.findKeywords.clear();
    e.fields.seo.clear();
    e.setBody({});
    // editedFileName is not cleared here, so it means something only in mode EditingPost; savePost
    // tests the mode before using it.
    e.shownPost.clear();
    e.saveEnabled = true;
    e.mode = EditorMode::NewPost;
    e.fields.author = ws.settings.edtAUTHOR;
    e.fields.email = ws.settings.edtEMAIL;
    e.categoryListFilled = ws.settings.chkUSECATEGORY;
    e.seoEditable = false;
    e.editSeoEnabled = false;
}

void editPost(PostsWorkspace& ws, std::string_view selectedNode) {
    ws.requireProject();
    if (!isPostNode(selectedNode)) return;
    EditorSession& e = ws.editor;
    const std::optional<int> autosaveMs = autosaveInterval(ws);
    // Comes before the mode is set, so a post that cannot be read does not open an edit.
    showPost(ws, selectedNode);
    enterEditingLook(e, autosaveMs);
    e.editSeoEnabled = true;
    e.seoEditable = false;
    e.saveEnabled = true;
    e.mode = EditorMode::EditingPost;
    // savePost compares this with the new name to see whether the file has to move.
    e.editedFileName = std::string(selectedNode);
    e.categoryListFilled = ws.settings.chkUSECATEGORY;
}

// Works in three stages: the fields are checked and all names computed, then the file is written
// and the change lists extended, then the session returns to Viewing and the tree is brought up to
// date. A bad date or time therefore throws before any file or list changes, and the post stays
// open.
bool savePost(PostsWorkspace& ws) {
    EditorSession& e = ws.editor;
    if (!e.editing()) return false;
    ws.requireProject();
    EditorFields& f = e.fields;
    // A reference into the session: good for building the file text here, but not after the
    // setBody further down.
    const std::string& body = e.body();
    if (f.title.empty() || body.empty()) return false;

    const ProjectSettings& s = ws.settings;
    // A typed SEO identifier names the post's page: one that could not be a file name or a clean
    // address is stored as the generator would clean it, so the field shows the page's name.
    f.seo = cleanSeoId(f.seo, s.edtEXTENSION);
    const std::string text = makePostFileText(
        PostFileFields{f.title, f.author, f.email, f.category, f.seo, f.keywords, body, f.findKeywords});
    std::optional<std::string> categoryKey;
    // Only a published post in a category found in lstCATEGORY marks a category page as changed.
    if (f.publish && s.chkUSECATEGORY && !f.category.empty() && categoryPosition(s, f.category) >= 0) {
        categoryKey = categoryChangeKey(s, f.category);
    }

    DateTime when;
    // When the date is blank, the current date and time are used and the time field is not read.
    if (const auto date = parseDateField(f.date)) {
        const DateTime t = parseTimeField(f.time);
        when = *date;
        when.hour = t.hour;
        when.minute = t.minute;
        when.second = t.second;
    } else {
        when = nowLocal();
    }
    const std::int64_t seconds = unixFromDateTime(when);
    // The file name is made from an unsigned 32-bit Unix time. A date such as "01.01.1969" lies
    // before its zero, gives a negative number and is refused.
    if (seconds < 0 || seconds > 0xFFFFFFFFll) {
        throw Error("The date " + formatDateField(when) + " cannot be stored in a post file name.");
    }
    const auto unix = static_cast<std::uint32_t>(seconds);
    // newName is the post's name when published, target its name in the state being saved; with
    // f.publish set they are equal.
    const std::string newName = postFileName(unix, true);
    const std::string target = postFileName(unix, f.publish);
    const std::string monthEntry = monthChangeKey(s, monthKey(unix));

    // The new file is written before the old one is deleted, so a write that throws leaves the
    // post under its former name.
    writeFile(dataFolder(ws) + target, text, WriteOptions{.durable = true});
    if (e.mode == EditorMode::EditingPost && e.editedFileName != target) deleteFile(dataFolder(ws) + e.editedFileName);

    if (categoryKey) ws.settings.lstCHANGED.push_back(*categoryKey);
    if (f.publish) {
        if (e.mode == EditorMode::NewPost) {
            ws.settings.lstCHANGED.push_back(newName);
            if (e.previousNewestPost) ws.settings.lstCHANGED.push_back(*e.previousNewestPost);
        } else {
            ws.settings.lstCHANGED.push_back(target);
        }
        ws.settings.lstCHANGED.push_back(monthEntry);
    }
    ws.uploads.lstDATAFTP.push_back(dataFolder(ws) + target);
    // Puts the date into its full form, "1.4.2003" as "01.04.2003", and fills in a field that was
    // blank.
    f.date = formatDateField(when);

    // Has to be worked out before mode is reset. It holds when a post opened under its published
    // name keeps its time; then renaming its node is enough. Otherwise the whole index is read
    // again.
    const bool sameFile = e.mode == EditorMode::EditingPost && e.editedFileName == newName;
    e.mode = EditorMode::Viewing;
    e.saveEnabled = false;
    leaveEditingLook(e);
    if (sameFile) {
        if (!f.publish) ws.index.renameNode(e.editedFileName, target);
        e.shownPost = target;
    } else {
        e.setBody({});
        e.shownPost.clear();
        readPostIndex(ws);
        // The saved post stays in view, read back from its file under its new name.
        showPost(ws, target);
    }
    return true;
}

// Drops the edit without asking. The text is emptied and the mode reset before the selected post
// is shown, so a failed read there cannot leave the dropped text in an open edit.
void closePost(PostsWorkspace& ws, std::optional<std::string> selectedNode) {
    EditorSession& e = ws.editor;
    e.fields.title.clear();
    e.fields.time.clear();
    e.fields.date.clear();
    e.fields.category.clear();
    e.fields.seo.clear();
    e.setBody({});
    leaveEditingLook(e);
    e.mode = EditorMode::Viewing;
    e.saveEnabled = false;
    if (selectedNode) {
        showPost(ws, *selectedNode);
    } else {
        showNothing(ws);
    }
}

// Still gives a usable question for a damaged post: a name that holds no time is shown as it is,
// and an unreadable file or an empty title just leaves the title out.
std::string deleteQuestion(const PostsWorkspace& ws, std::string_view node) {
    std::string q(kDeleteQuestion);
    const std::string name = fileNameOfKey(node);
    q += "\r\n";
    try {
        const DateTime dt = dateTimeFromUnix(parsePostName(name).unixTime);
        q += formatDateField(dt) + " " + formatTimeField(dt);
    } catch (const ConversionError&) {
        q += name;
    }
    std::string bytes;
    if (tryReadFile(dataFolder(ws) + name, bytes)) {
        const std::string title = parsePostHeader(bytes).title;
        if (!title.empty()) q += " \"" + title + "\"";
    }
    return q;
}

bool deletePost(PostsWorkspace& ws, std::optional<std::string> selectedNode) {
    ws.requireProject();
    if (!selectedNode || !isPostNode(*selectedNode)) return false;
    if (ws.ui().ask(deleteQuestion(ws, *selectedNode), Buttons::YesNo) != Answer::Yes) return false;
    const std::string name = fileNameOfKey(*selectedNode);
    if (!deleteFile(dataFolder(ws) + name)) {
        ws.ui().showMessage(std::string(kDeleteFailed));
        return false;
    }
    // The neighbour has to be found while the node is still in the index.
    const std::optional<std::string> neighbour = ws.index.neighbourOf(*selectedNode);
    ws.index.removeNode(*selectedNode);
    auto& changed = ws.settings.lstCHANGED;
    // A post that is gone must not go on waiting for publication under its own name.
    if (const auto it = std::find(changed.begin(), changed.end(), *selectedNode); it != changed.end())
        changed.erase(it);
    // The fields never show a post that is gone: the one beside it takes its place.
    if (neighbour) {
        try {
            showPost(ws, *neighbour);
        } catch (const FileError&) {
            showNothing(ws);
        }
    } else {
        showNothing(ws);
    }
    return true;
}

// Saves the text alone, without the header fields. Reading through body() fetches an edit that was
// not copied yet.
void autosave(PostsWorkspace& ws) {
    writeFile(dataFolder(ws) + "_backup.sav", ws.editor.body());
    ws.log.append("Saving SAV version of post...");
}

void setAutosave(PostsWorkspace& ws, bool on) {
    ws.app.chkAUTOSAVE = on;
    if (!on) {
        ws.editor.autosaveRunning = false;
        return;
    }
    enterEditingLook(ws.editor, autosaveInterval(ws));
}

// Replaces whatever the SEO field holds, a typed identifier included.
void titleChanged(PostsWorkspace& ws) {
    ws.editor.fields.seo = makeSeoName(ws.editor.fields.title, ws.settings.edtEXTENSION);
}

void keywordsChanged(PostsWorkspace& ws) {
    if (ws.editor.fields.seo.empty()) titleChanged(ws);
}

void toggleSeoLock(PostsWorkspace& ws) {
    EditorSession& e = ws.editor;
    if (!e.seoEditable) {
        e.seoEditable = true;
    } else {
        e.seoEditable = false;
        e.editSeoEnabled = false;
    }
}

void bodyChanged(PostsWorkspace& ws) {
    // Runs on text changes, so it asks bodyEmpty, which can answer without copying the text.
    if (ws.editor.editing()) ws.editor.saveEnabled = !ws.editor.bodyEmpty();
}

const std::string& EditorSession::body() const {
    if (bodyStale_) {
        // There is a function to call here: bodyEdited sets the flag only when source_.text
        // exists, and attachBody settles a pending edit before it changes the source.
        body_ = source_.text();
        bodyStale_ = false;
    }
    return body_;
}

bool EditorSession::bodyEmpty() const {
    // Without an empty function, or with no edit pending, the session's own copy answers.
    if (bodyStale_ && source_.empty) return source_.empty();
    return body().empty();
}

void EditorSession::setBody(std::string text) {
    body_ = std::move(text);
    bodyStale_ = false;
}

void EditorSession::attachBody(BodySource source) {
    // Has to come before the assignment: a pending edit belongs to the old source and could not be
    // fetched from the new one.
    body();  // what the editor held, kept
    source_ = std::move(source);
}

}  // namespace pm
