#include "session/templatefiles.h"

#include "session/workspace.h"

#include "project/dialogplacement.h"

#include "base/fileio.h"
#include "base/host.h"
#include "base/text.h"

#include <algorithm>
#include <cstddef>

namespace pm {

void openTemplateFile(Workspace& ws, const std::string& fileName,
                      const std::function<void(const std::string&)>& openInternal) {
    if (ws.app.chkUSEINT) {
        openInternal(fileName);
    } else if (!fileName.empty() && fileExists(fileName)) {
        ws.ui().openInTextEditor(ws.settings.edtEXTEDITOR, fileName);
    } else {
        ws.ui().showMessage("File not found.");
    }
}

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Beyond this many inserted and deleted lines the part of the text that differs is taken as
// changed as a whole; it keeps the search's memory small (about kMaxEdits² numbers).
constexpr std::size_t kMaxEdits = 1000;

// For each line of b, the index of the line of a it stays as, or kNone: a longest common
// subsequence of the two, found by Myers' O(ND) difference algorithm between the common head
// and tail.
std::vector<std::size_t> matchLines(const std::vector<std::string>& a, const std::vector<std::string_view>& b) {
    std::vector<std::size_t> match(b.size(), kNone);
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        match[head] = head;
        ++head;
    }
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        match[b.size() - 1 - tail] = a.size() - 1 - tail;
        ++tail;
    }
    const auto n = static_cast<std::ptrdiff_t>(a.size() - head - tail);
    const auto m = static_cast<std::ptrdiff_t>(b.size() - head - tail);
    if (n == 0 || m == 0) return match;
    auto same = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
        return a[head + static_cast<std::size_t>(x)] == b[head + static_cast<std::size_t>(y)];
    };

    // v[k] is the furthest x reached on diagonal k = x - y; trace[d] keeps v for k in -d..d
    // after d edits, which the walk back needs.
    const std::ptrdiff_t maxD = std::min<std::ptrdiff_t>(n + m, static_cast<std::ptrdiff_t>(kMaxEdits));
    std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * maxD + 3), 0);
    const std::ptrdiff_t off = maxD + 1;
    std::vector<std::vector<std::ptrdiff_t>> trace;
    std::ptrdiff_t found = -1;
    for (std::ptrdiff_t d = 0; d <= maxD && found < 0; ++d) {
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            std::ptrdiff_t x =
                (k == -d || (k != d && v[off + k - 1] < v[off + k + 1])) ? v[off + k + 1] : v[off + k - 1] + 1;
            std::ptrdiff_t y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            v[off + k] = x;
            if (x >= n && y >= m) found = d;
        }
        trace.emplace_back(v.begin() + off - d, v.begin() + off + d + 1);
    }
    if (found < 0) return match;  // too different: the middle counts as changed

    std::ptrdiff_t x = n;
    std::ptrdiff_t y = m;
    for (std::ptrdiff_t d = found; d > 0; --d) {
        const std::vector<std::ptrdiff_t>& before = trace[static_cast<std::size_t>(d - 1)];
        auto at = [&](std::ptrdiff_t k) { return before[static_cast<std::size_t>(k + d - 1)]; };
        const std::ptrdiff_t k = x - y;
        const std::ptrdiff_t prevK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const std::ptrdiff_t prevX = at(prevK);
        const std::ptrdiff_t prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
            --x;
            --y;
            match[head + static_cast<std::size_t>(y)] = head + static_cast<std::size_t>(x);
        }
        x = prevX;
        y = prevY;
    }
    while (x > 0 && y > 0) {
        --x;
        --y;
        match[head + static_cast<std::size_t>(y)] = head + static_cast<std::size_t>(x);
    }
    return match;
}

std::vector<std::string_view> splitAtLf(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', from);
        out.push_back(text.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from));
        if (lf == std::string_view::npos) return out;
        from = lf + 1;
    }
}

}  // namespace

TemplateText::TemplateText(std::string bytes) : bytes_(std::move(bytes)) {
    const std::size_t n = bytes_.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes_[i] != '\r' && bytes_[i] != '\n') continue;
        const std::size_t breakLength = bytes_[i] == '\r' && i + 1 < n && bytes_[i + 1] == '\n' ? 2 : 1;
        lines_.push_back(Line{start, i - start, breakLength});
        i += breakLength - 1;
        start = i + 1;
    }
    lines_.push_back(Line{start, n - start, 0});
}

std::string TemplateText::editorText() const {
    std::string out;
    out.reserve(bytes_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += '\n';
        out += text(lines_[i]);
    }
    return out;
}

std::string TemplateText::afterEdit(std::string_view editedText,
                                    const std::function<std::string(std::string_view)>& shown) const {
    std::vector<std::string> before;
    before.reserve(lines_.size());
    for (const Line& l : lines_) before.push_back(shown ? shown(text(l)) : std::string(text(l)));
    const std::vector<std::string_view> after = splitAtLf(editedText);
    const std::vector<std::size_t> match = matchLines(before, after);

    const std::string_view firstBreak = lines_.size() > 1 ? lineBreak(lines_.front()) : std::string_view("\r\n");
    // The break of the file's line above line i: what a line that had none gets.
    auto breakAbove = [&](std::size_t i) {
        return i > 0 && lines_[i - 1].breakLength > 0 ? lineBreak(lines_[i - 1]) : firstBreak;
    };
    std::string out;
    out.reserve(editedText.size() + editedText.size() / 16);
    std::size_t nextOld = 0;  // the first line of the file not passed yet
    for (std::size_t j = 0; j < after.size();) {
        if (match[j] != kNone) {
            const std::size_t i = match[j];
            out += text(lines_[i]);
            if (j + 1 < after.size()) out += lines_[i].breakLength > 0 ? lineBreak(lines_[i]) : breakAbove(i);
            nextOld = i + 1;
            ++j;
            continue;
        }
        // A run of changed lines, after[j, end), in place of the file's lines [nextOld, oldEnd):
        // the k-th takes the break of the k-th line it replaces, the ones beyond those the break
        // of the line above the run.
        std::size_t end = j;
        while (end < after.size() && match[end] == kNone) ++end;
        const std::size_t oldEnd = end < after.size() ? match[end] : lines_.size();
        for (std::size_t q = j; q < end; ++q) {
            out += after[q];
            if (q + 1 == after.size()) break;
            const std::size_t old = nextOld + (q - j);
            out += old < oldEnd && lines_[old].breakLength > 0 ? lineBreak(lines_[old]) : breakAbove(nextOld);
        }
        nextOld = oldEnd;
        j = end;
    }
    return out;
}

WindowPlacement readTemplateEditorPlacement(const Workspace& ws) {
    return readDialogPlacement(ws, kTemplateEditorSection);
}

void writeTemplateEditorPlacement(const Workspace& ws, const WindowPlacement& p) {
    writeDialogPlacement(ws, kTemplateEditorSection, p);
}

}  // namespace pm
