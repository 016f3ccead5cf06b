/*
 * Keeps queues of paths in order, together with a count per lower-cased path so that a lookup need
 * not scan the queue.
 */
#include "project/uploadlist.h"

#include "base/text.h"

namespace pm {

void FileQueue::clear() {
    items_.clear();
    folded_.clear();
}

void FileQueue::count(const std::string& path, int delta) {
    const std::string key = lowerAscii(path);
    auto& n = folded_[key];
    n += delta;
    // With "A.htm" and "a.htm" both queued the count is 2, so removing one leaves the other to be
    // found.
    if (n <= 0) folded_.erase(key);
}

void FileQueue::pushBack(std::string path) {
    // Counted before the move, which may leave path without its text.
    count(path, 1);
    items_.push_back(std::move(path));
}

void FileQueue::pushFront(std::string path) {
    count(path, 1);
    items_.push_front(std::move(path));
}

bool FileQueue::containsIgnoringCase(std::string_view path) const {
    return folded_.find(lowerAscii(path)) != folded_.end();
}

void FileQueue::removeAt(std::size_t index) {
    if (index >= items_.size()) return;
    // The count needs the item's text, so it comes before the erase.
    count(items_[index], -1);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

void UploadList::clearTransferLists() {
    lstDATAFTP.clear();
    lstOTHERFILES.clear();
    lstFILESFTP.clear();
    lstIMAGES.clear();
    lstFROMFTP.clear();
    lstTEMPFROMFTP.clear();
    lstDELETEFTP.clear();
}

}  // namespace pm
