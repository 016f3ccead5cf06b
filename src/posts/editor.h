#pragma once

#include "base/datetime.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct PostsWorkspace;

enum class EditorMode { Viewing, NewPost, EditingPost };

// What the header fields of the "Blog" tab hold, as Windows-1250 text. The post's text is the
// session's body().
struct EditorFields {
    std::string date;  // "dd.mm.yyyy", or empty
    std::string time;  // "hh:mm:ss"
    std::string title, category, seo, keywords, findKeywords, author, email;
    bool publish = true;
};

// Where the text being typed lives while a window shows the post: its editor. Copying a long
// post out of the editor costs milliseconds, too much for every key, so the window only says
// that the text changed, and the text is copied when something reads it.
struct BodySource {
    std::function<std::string()> text;  // the editor's text, as body() gives it
    std::function<bool()> empty;        // whether the editor holds no text, without a copy
};

// The editing of one post. The window shows these fields and flags and routes its commands to
// the functions below.
struct EditorSession {
    EditorMode mode = EditorMode::Viewing;
    std::optional<std::string> previousNewestPost;  // newest published post when New was chosen
    std::string editedFileName;                     // the tree node an edit started from
    std::string shownPost;                          // the post node the fields show; empty for none
    EditorFields fields;

    bool saveEnabled = false;
    bool seoEditable = false;     // btnEDITSEO unlocked the SEO field
    bool editSeoEnabled = false;  // btnEDITSEO itself
    bool editEnabled = false;     // Edit: a post node is selected
    bool categoryListFilled = false;
    bool autosaveRunning = false;
    int autosaveIntervalMs = 0;

    bool editing() const noexcept { return mode != EditorMode::Viewing; }

    // The post's text, Windows-1250 with CR LF line breaks as the post file has it: the editor's
    // text when it changed since the last read. Every reader goes through here, on the window's
    // thread (the editor is a widget).
    const std::string& body() const;
    bool bodyEmpty() const;
    // A text of the core's own (a post shown, a new post, one closed); the window's editor shows
    // it next.
    void setBody(std::string text);
    // The editor's text changed: it is copied when next read.
    void bodyEdited() noexcept { bodyStale_ = source_.text != nullptr; }
    // The editor whose text body() reads; an empty source leaves the text as it is now.
    void attachBody(BodySource source);

private:
    mutable std::string body_;
    mutable bool bodyStale_ = false;
    BodySource source_;
};

// Date and time fields as the window shows them.
std::string formatDateField(const DateTime& dt);
std::string formatTimeField(const DateTime& dt);
// An empty (or blank) date field gives nothing; a date that does not exist throws Error
// "'<text>' is not a valid date".
std::optional<DateTime> parseDateField(std::string_view text);
// Blank minutes or seconds count as zero; anything else that is no time throws Error
// "'<text>' is not a valid time".
DateTime parseTimeField(std::string_view text);

bool isPostNode(std::string_view nodeText) noexcept;

// Shows a post read-only (the tree selection). The date and time are set before the file is read,
// so they stay when the file cannot be read (FileError). A month node shows nothing.
void showPost(PostsWorkspace& ws, std::string_view nodeText);
// Empties the fields: no post is selected. The publish box keeps its state, which New takes.
void showNothing(PostsWorkspace& ws);

void newPost(PostsWorkspace& ws);
// Acts only on a post node.
void editPost(PostsWorkspace& ws, std::string_view selectedNode);
// Writes the post; false when the title or the text is empty (the post stays open). Afterwards the
// saved post is shown (shownPost), under its new name where the date or publish state changed.
bool savePost(PostsWorkspace& ws);
void closePost(PostsWorkspace& ws, std::optional<std::string> selectedNode);
// Asks "Delete post?" naming the post's date, time and title; returns true when the post file was
// deleted. Its tree node is gone then, and the fields show the post beside it in its month, or
// nothing. A month node deletes nothing and asks nothing.
bool deletePost(PostsWorkspace& ws, std::optional<std::string> selectedNode);
// The question Delete asks about a post node.
std::string deleteQuestion(const PostsWorkspace& ws, std::string_view node);

// The timer's tick: the editor text, unchanged, into _backup.sav of the data folder.
void autosave(PostsWorkspace& ws);
// The "Autosave" box: the interval as a whole number of minutes, or ConversionError.
void setAutosave(PostsWorkspace& ws, bool on);

// The SEO field follows the title; keywords and find-keywords refill an empty SEO field.
void titleChanged(PostsWorkspace& ws);
void keywordsChanged(PostsWorkspace& ws);
// btnEDITSEO: unlocks the SEO field, or locks it and disables itself until the next Edit.
void toggleSeoLock(PostsWorkspace& ws);
// Save is enabled exactly while an open post has text.
void bodyChanged(PostsWorkspace& ws);

// Czech texts of the editor's messages.
inline constexpr std::string_view kDeleteQuestion = "Delete post?";
inline constexpr std::string_view kDeleteFailed = "Error!!!";
inline constexpr std::string_view kExitQuestion = "Post is not saved. Save now?";

}  // namespace pm
