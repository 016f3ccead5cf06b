#include "genfixture.h"

#include "base/errors.h"
#include "base/fileio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace pm {
namespace {

using test::GenFixture;
using test::messageOf;

// Regression: a date-names or includes file that was there but could not be read was taken for a
// missing one, and the run wrote every page with the built-in names or without the includes; an
// include, template or post of any size was read whole, until the memory ran out.
TEST(GenerationInputs, anInputThatCannotBeReadStopsTheRunBeforeAPageIsWritten) {
    const struct {
        const char* name;
        // Spoils one input of the fixture; returns the path the message must name.
        std::function<std::string(GenFixture&)> spoil;
        const char* reason;
    } rows[] = {
        {"date-names file, a folder in its place",
         [](GenFixture& f) {
             std::filesystem::create_directories(f.t.dir.file("site/conf/datum.dat"));
             f.s.fileDATUM = "datum.dat";
             return f.t.dir.file("site/conf/datum.dat");
         },
         "Is a directory"},
        {"includes file, an I/O error",
         [](GenFixture& f) { return f.s.fileincludes = f.t.dir.unreadable("site/conf/includes.dat"); },
         "Input/output error"},
        {"an include above the limit",
         [](GenFixture& f) {
             const std::string huge = f.t.dir.sparse("huge.inc", kTextFileLimit + 1);
             f.s.fileincludes = f.conf("includes.dat", "[includes]\r\nINCLUDE1=" + huge + "\r\n");
             return huge;
         },
         "It is larger than 64 MiB"},
        {"an include that is a device",
         [](GenFixture& f) {
             f.s.fileincludes = f.conf("includes.dat", "[includes]\r\nINCLUDE1=/dev/zero\r\n");
             return std::string("/dev/zero");
         },
         "It is not a regular file"},
        {"a template above the limit",
         [](GenFixture& f) { return f.s.fileTEMPLATE = f.t.dir.sparse("site/conf/huge.html", kTextFileLimit + 1); },
         "It is larger than 64 MiB"},
        {"a post above the limit",
         [](GenFixture& f) { return f.t.dir.sparse("site/data/1049331660.txt", kTextFileLimit + 1); },
         "It is larger than 64 MiB"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        GenFixture f;
        f.post("1049328060.txt", "First\t\t\t\t\r\nHello");
        const std::string path = r.spoil(f);
        EXPECT_EQ(messageOf<FileError>([&] { f.generate(); }), "Cannot read file \"" + path + "\". " + r.reason);
        EXPECT_FALSE(f.exists("index.html"));
    }
}

}  // namespace
}  // namespace pm
