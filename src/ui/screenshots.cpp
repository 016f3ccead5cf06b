/*
 * Switches the live main window through its first two tabs and the second tab's option pages,
 * saving a picture after each switch. The window ends on the first tab, with the option pages left
 * at the last one shown.
 */
#include "screenshots.h"

#include "mainwindow.h"
#include "projectpage.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

namespace pm::ui {

void saveScreenshots(MainWindow& window, const QString& folder) {
    QDir().mkpath(folder);
    auto shot = [&](const QString& name) {
        // Lets pending layout and paint events run first, so the picture shows the page just
        // selected.
        QApplication::processEvents();
        window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    };
    window.pgMAIN->setCurrentIndex(0);
    shot(QStringLiteral("blog"));
    window.pgMAIN->setCurrentIndex(1);
    QTabWidget* pages = window.project->pgOPTIONS;
    const QStringList names = {QStringLiteral("project-main"),  QStringLiteral("project-content"),
                               QStringLiteral("project-feeds"), QStringLiteral("project-ftp"),
                               QStringLiteral("project-other"), QStringLiteral("project-links")};
    // Names are matched to pages by position, so a reordered page would be saved under another's
    // name; a seventh page would get no picture.
    for (int i = 0; i < pages->count() && i < names.size(); ++i) {
        pages->setCurrentIndex(i);
        shot(names[i]);
    }
    window.pgMAIN->setCurrentIndex(0);
}

}  // namespace pm::ui
