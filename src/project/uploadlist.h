#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pm {

// The queue of generated files: full local paths in upload order. Generation appends to it and
// inserts at its front; the changed-only run asks whether a path is already queued, without
// regard to letter case. Both are cheap for a site of many thousands of pages.
class FileQueue final {
public:
    void clear();
    void pushBack(std::string path);
    void pushFront(std::string path);
    bool containsIgnoringCase(std::string_view path) const;
    void removeAt(std::size_t index);
    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    const std::string& operator[](std::size_t i) const { return items_[i]; }
    std::vector<std::string> toVector() const { return {items_.begin(), items_.end()}; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    void count(const std::string& path, int delta);
    std::deque<std::string> items_;
    std::unordered_map<std::string, int> folded_;  // lower-case path -> occurrences
};

// What goes to the server at the next send. The change keys live with the project settings
// (lstCHANGED), since they are stored in the project file.
struct UploadList {
    FileQueue lstFILESFTP;                    // generated files
    std::vector<std::string> lstIMAGES;       // bare names inside the image folder
    std::vector<std::string> lstDATAFTP;      // post files, the content of data.zip
    std::vector<std::string> lstOTHERFILES;   // files for the remote conf folder
    std::vector<std::string> lstFROMFTP;      // names listed in the remote data folder
    std::vector<std::string> lstTEMPFROMFTP;  // names listed in the remote conf folder
    // Generated files deleted here whose copies the next send deletes from the remote main
    // folder, after its uploads: full local paths. Kept in the project file (lstDELETEFTP_Items)
    // until that send, since the local files are gone and nothing else remembers them.
    std::vector<std::string> lstDELETEFTP;

    // The check boxes of the "FTP" page; not stored.
    bool chkALLFILES = false;
    bool chkOTHERFILES = false;
    bool chkALLIMAGES = false;
    bool chkDELDATAREMOTE = false;
    bool chkDELCONFREMOTE = false;
    bool chkDELDATALOCAL = false;
    bool chkDELCONFLOCAL = false;

    // The lists that opening a project empties.
    void clearTransferLists();
};

}  // namespace pm
