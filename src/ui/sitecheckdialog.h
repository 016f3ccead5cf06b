#pragma once

#include "generator/sitecheck.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace pm {
struct Workspace;
}

namespace pm::ui {

class BlogPage;

// The result of a site check: a problem a row (file, line, what), errors first marked as such.
// A double click opens the problem where it lies: a problem that comes from a post closes the
// list and shows that post at the problem's line; any other opens the page in the internal
// editor at its line. "Delete stale pages" deletes the pages left from earlier runs and queues
// them for deletion on the server. Shown modally with exec().
class SiteCheckDialog final : public QDialog {
    Q_OBJECT
public:
    SiteCheckDialog(Workspace& ws, SiteCheckResult result, QWidget* parent = nullptr);

    QTreeWidget* lstPROBLEMS;
    QLabel* lblHINT;
    QPushButton* btnDELETESTALE;
    QPushButton* btnCLOSE;
    QStatusBar* StatusBar1;

    // The post a double click chose, and the line of its text (1-based; 0 when not known).
    struct PostPlace {
        std::string post;
        int line = 0;
    };
    const std::optional<PostPlace>& chosenPost() const noexcept { return chosen_; }

    // Opens a page at a line; the internal template editor unless replaced.
    std::function<void(const std::string& path, int line)> openPage;

private:
    void fill();
    void open(int row);
    void deleteStale();

    Workspace& ws_;
    SiteCheckResult result_;
    std::optional<PostPlace> chosen_;
};

// The window's side of the command: the check's dialog, then the chosen post shown on the blog
// tab with the cursor at its line.
void showSiteCheck(QWidget* parent, Workspace& ws, SiteCheckResult result, BlogPage& blog);

}  // namespace pm::ui
