#include "project/storage.h"

#include "base/inifile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pm {
namespace {

// Regression: every new key rebuilt the section's index, so the change keys of a large site
// (one per post after a full generation) took minutes to write.
TEST(StorageList, aLongListIsWrittenAndReadBack) {
    std::vector<std::string> items;
    for (int i = 0; i < 20000; ++i) items.push_back(std::to_string(1000000000 + i) + ".txt");
    IniFile ini = IniFile::parse("[Tform1]\r\na=1\r\n\r\n");
    storage::writeList(ini, "Tform1.lstCHANGED_Items", items);
    ini.write("Tform1", "b", "2");  // a new key before the section's trailing blank line
    const IniFile back = IniFile::parse(ini.serialize());
    std::vector<std::string> read;
    storage::readList(back, "Tform1.lstCHANGED_Items", read);
    EXPECT_EQ(read, items);
    EXPECT_EQ(back.readString("Tform1", "a"), "1");
    EXPECT_EQ(back.readString("Tform1", "b"), "2");
}

}  // namespace
}  // namespace pm
