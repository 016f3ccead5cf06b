/*
 * Gives generator tests a complete project on disk. The constructor points the settings at folders
 * under site/ and writes a template for each kind of page. A test then adds posts with post(),
 * changes s or replaces a template with conf(), calls generate() and reads the result with out().
 * Everything lives in the temporary folder of t.
 */
#pragma once

#include "support/testsupport.h"

#include "generator/generation.h"

#include "posts/postindex.h"
#include "posts/postsworkspace.h"

#include <string>

namespace pm::test {

// A small project in a temporary home: site/ is the main folder with conf/, data/ and img/
// inside. The templates are the smallest that let a run go through; tests replace the ones they
// look at.
struct GenFixture {
    // Must stay the first member: ws and s refer to objects inside it, and members are initialised
    // in the order of their declaration.
    TestWorkspaceOf<PostsWorkspace> t;
    PostsWorkspace& ws = t.ws;
    ProjectSettings& s = t.ws.settings;

    GenFixture() {
        ws.project.name = "Blog";
        s.pathMAIN = t.dir.file("site");
        s.pathCONF = t.dir.file("site/conf");
        s.pathDATA = t.dir.file("site/data");
        s.pathIMG = t.dir.file("site/img");
        s.edtKEYWORDS = "kw";
        s.chkSEO = false;
        // A path with a folder is not searched for elsewhere, and no such file exists, so the
        // built-in day and month names apply whatever is installed on the machine.
        s.fileDATUM = t.dir.file("none.dat");
        s.fileincludes = t.dir.file("none.dat");
        s.edtLENGHTPOST = "200";
        // Writing a file creates its folders, so the empty one is there to make img/ exist.
        t.dir.write("site/img/.keep", "");
        s.fileTEMPLATE =
            conf("template.html",
                 "<html><head><meta charset=\"<!-- %CHARSET% -->\"><title><!-- %KEYWORDS% --></title></head>\n"
                 "<body>\n"
                 "<!-- %CONTENT_START% count=\"3\" -->\n"
                 "<h2><!-- %DATE% --></h2>\n"
                 "<h3><!-- %TITLE% --></h3>\n"
                 "<!-- %CONTENT% -->\n"
                 "<p><!-- %TIME% --> <!-- %PERMALINK% --></p>\n"
                 "<!-- %CONTENT_END% -->\n"
                 "</body></html>\n");
        s.archiveTEMPLATE = conf("archtemp.html",
                                 "<h1><!-- %ARCHIVE_NAME% --></h1>\r\n<!-- %CONTENT_START% count=\"3\" -->\r\n"
                                 "<h2><!-- %TITLE% --></h2>\r\n<!-- %CONTENT_END% -->\r\n");
        s.categoryTEMPLATE = conf("categtemp.html",
                                  "<h1><!-- %CATEGORY% --></h1>\r\n<!-- %CONTENT_START% count=\"3\" -->\r\n"
                                  "<h2><!-- %TITLE% --></h2>\r\n<!-- %CONTENT_END% -->\r\n");
        s.allarchiveTEMPLATE = conf("allarch.html", "<!-- %ALL_ARCHIVES% -->");
        s.postsTEMPLATE = conf("posts.html", "<h1><!-- %TITLE% --></h1>\r\n<!-- %CONTENT% -->\r\n");
    }

    // Returns the full path, so that a template can be written and assigned to its setting in one
    // statement. An existing file of that name is replaced.
    std::string conf(const std::string& name, const std::string& text) {
        return t.dir.write("site/conf/" + name, text);
    }
    void post(const std::string& name, const std::string& text) { t.dir.write("site/data/" + name, text); }
    std::string out(const std::string& relative) const { return t.dir.read("site/" + relative); }
    bool exists(const std::string& relative) const { return t.dir.exists("site/" + relative); }

    // Picks up the post files by itself, so a test need not call readPostIndex after post().
    void generate(bool all = true) { generateSite(ws, all); }
    // A copy of the upload list as it stands now; a later run does not change it.
    std::vector<std::string> queue() const { return ws.uploads.lstFILESFTP.toVector(); }
};

}  // namespace pm::test
