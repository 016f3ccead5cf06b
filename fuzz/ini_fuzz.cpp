#include "project/projectsettings.h"

#include "base/inifile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// A damaged settings file is read by the rules: never a crash, a hang or a huge allocation, and
// what is written back reads back the same.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const pm::IniFile ini = pm::IniFile::parse(bytes);
    pm::ProjectSettings settings;
    pm::readProjectSettings(ini, settings);
    pm::IniFile out;
    pm::writeProjectSettings(out, settings, {});
    pm::ProjectSettings again;
    pm::readProjectSettings(pm::IniFile::parse(out.serialize()), again);
    if (pm::describeSettings(again) != pm::describeSettings(settings)) std::abort();
    return 0;
}
