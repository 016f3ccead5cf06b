#include "cli.h"

#include "posts/exif.h"

#include <ostream>

namespace pm::cli {

// Prints what was read even when the reading failed; the failure then goes to standard error
// and the exit status is 1.
int cmdExif(Context& c) {
    const bool raw = c.args.flag("--raw");
    const std::string file = c.args.positional("FILE");
    c.args.finish();
    const ExifResult result = readExifListFromFile(file);
    for (const auto& line : raw ? result.lines : shortExifList(result.lines)) printLine(c.out, line);
    if (result.ok) return 0;
    c.out.flush();
    printLine(c.err, result.failure);
    return 1;
}

}  // namespace pm::cli
