#pragma once

#include <string>
#include <vector>

namespace pm {

// New files for one folder, written under temporary names beside their final ones and moved into
// place together by commit(), so that a failure on the way changes none of the files there.
// Whatever was not committed is removed when the object goes. A temporary name is the final one
// followed by ".~pm", the process number, "-" and a count: it is no post file name, so a file
// left by a kill never reaches the post index.
class StagedFiles final {
public:
    explicit StagedFiles(std::string folder);
    ~StagedFiles();
    StagedFiles(StagedFiles&& other) noexcept;
    StagedFiles& operator=(StagedFiles&&) = delete;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // The temporary path for the file that becomes name in the folder, for the caller to write.
    // A name given again gets the same path, so that the later file wins.
    std::string add(const std::string& name);

    // The final names, in the order they were first added.
    std::vector<std::string> names() const;
    // The bare temporary names, which the folder holds until commit().
    std::vector<std::string> tempNames() const;

    // Flushes every staged file to the disk and renames it over its final name. Throws
    // FileError when one cannot be moved; what was moved before stays.
    void commit();

private:
    struct Entry {
        std::string name;
        std::string temp;  // bare name
    };
    std::string folder_;
    std::vector<Entry> entries_;
};

}  // namespace pm
