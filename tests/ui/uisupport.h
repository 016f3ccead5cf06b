#pragma once

#include "mainwindow.h"
#include "qthost.h"

#include "session/workspace.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace pm::test {

// Runs command, which opens a modal dialog; drive gets the dialog once it shows when it is a
// Dialog. The dialog is closed afterwards in any case, so that a failed check never leaves it
// waiting; no such dialog is a test failure.
template <class Dialog>
void inModal(const std::function<void()>& command, const std::function<void(Dialog*)>& drive) {
    bool driven = false;
    // The timer goes with the call, also when no dialog ever opened.
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<Dialog*>(modal)) {
            drive(d);
            driven = true;
        }
        if (modal != nullptr && modal->isVisible()) modal->close();
    });
    command();
    QVERIFY2(driven, "the dialog did not open");
}

// Clicks through the menus as a user does: the first menu's title on the menu bar, each further
// menu's entry in the one before, then the item.
inline void clickMenu(QMenuBar* bar, std::initializer_list<QMenu*> menus, QAction* item) {
    QMenu* open = nullptr;
    for (QMenu* m : menus) {
        if (open == nullptr) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m->menuAction()).center());
        } else {
            QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(m->menuAction()).center());
        }
        QTRY_VERIFY(m->isVisible());
        open = m;
    }
    QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(item).center());
    QTRY_VERIFY(!open->isVisible());
}

// A mouse click on a list's row, where the user sees it.
inline void clickRow(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// A workspace on a home folder and the main window on it. The host answers No and shows no
// messages until a test scripts it otherwise; the window is built by open().
struct WindowSession {
    Workspace ws;
    std::unique_ptr<ui::QtHost> host;
    std::unique_ptr<ui::MainWindow> window;

    explicit WindowSession(const std::string& home) {
        ws.home.home = home;
        ws.home.exePath = home + "/postmill";
        ws.version = VersionInfo{"1.0.0.1", "1.0.0", "21.12.2026 10:00:00"};
        host = std::make_unique<ui::QtHost>(nullptr);
        host->scriptedAnswer = [](const std::string&, Buttons) { return Answer::No; };
        host->scriptedMessage = [](const std::string&) {};
        ws.host = host.get();
    }

    // The main window as the program builds it at its start, args being its command line.
    void open(const QStringList& args = {}) { window = std::make_unique<ui::MainWindow>(ws, *host, args); }

    // Shows the window; false when it was not exposed in time.
    bool show() {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
};

}  // namespace pm::test
