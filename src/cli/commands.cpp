#include "cli.h"

namespace pm::cli {

int cmdProjects(Context& c);
int cmdSettings(Context& c);
int cmdExif(Context& c);
int cmdIndex(Context& c);
int cmdGenerate(Context& c);
int cmdCalendar(Context& c);

const std::vector<CommandEntry>& commands() {
    static const std::vector<CommandEntry> table = {
        {"projects", cmdProjects, "projects"},
        {"settings", cmdSettings, "settings PROJECT [--keep-changes]"},
        {"exif", cmdExif, "exif FILE [--raw]"},
        {"index", cmdIndex, "index PROJECT"},
        {"generate", cmdGenerate, "generate PROJECT (--all | --changed) [--print-queue] [--no-run] [--open]"},
        {"calendar", cmdCalendar, "calendar PROJECT [FILE]"},
    };
    return table;
}

}  // namespace pm::cli
