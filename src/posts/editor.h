#pragma once

#include "base/datetime.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct PostsWorkspace;

enum class EditorMode { Viewing, NewPost, EditingPost };

// What the header fields and the editor of the "Blog" tab hold, as Windows-1250 text. The body
// uses CR LF line breaks, as the post file does.
struct EditorFields {
    std::string date;  // "dd.mm.yyyy", or empty
    std::string time;  // "hh:mm:ss"
    std::string title, category, seo, keywords, findKeywords, author, email, body;
    bool publish = true;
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
