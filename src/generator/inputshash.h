#pragma once

#include "generator/pagerecord.h"

#include <optional>

namespace pm {

struct RunInputs;

// One hash of everything the pages of a run are made from: the program's version, every setting
// (but the change keys, which the run itself changes, and the password), the post index, the
// bytes of every post file, the date names, the include files, the bytes of every template the
// run reads and the paths worked out from the settings. Two runs whose hashes are equal make the
// same bytes for every month, category and post page (the pages that take the clock, the feeds,
// are always made). Nothing when something the run reads could not be read: such a run is never
// taken for another. Reads the templates once more; everything else comes from in.
std::optional<PageHash> hashRunInputs(const RunInputs& in);

}  // namespace pm
