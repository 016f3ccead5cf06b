/*
 * Starts the program: sorts the command line, fills a Workspace with home, version, host and
 * keyring, and hands it to the main window before the event loop runs. The workspace is filled
 * first because the window's constructor already starts a session on it.
 */
#include "mainwindow.h"
#include "qthost.h"
#include "screenshots.h"

#include "session/workspace.h"

#include "project/keyring.h"

#include "base/apphome.h"
#include "base/version.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <optional>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Postmill"));
    QApplication::setApplicationDisplayName(QStringLiteral("Postmill"));
    QGuiApplication::setDesktopFileName(QStringLiteral("postmill"));

    // --home DIR is ours; every other argument goes to the window ("/tornby").
    std::optional<std::string> home;
    QString screenshots;  // --screenshots DIR: pictures of the window for the manual, then exit
    QStringList args;
    const QStringList all = QApplication::arguments();
    // A value option needs a following argument, so a lone --home at the end goes to the window
    // like any other argument.
    for (int i = 1; i < all.size(); ++i) {
        if (all[i] == QStringLiteral("--home") && i + 1 < all.size()) {
            home = all[++i].toStdString();
        } else if (all[i].startsWith(QStringLiteral("--home="))) {
            // Seven is the length of "--home=", so "--home=/data" leaves "/data".
            home = all[i].mid(7).toStdString();
        } else if (all[i] == QStringLiteral("--screenshots") && i + 1 < all.size()) {
            screenshots = all[++i];
        } else {
            args << all[i];
        }
    }

    pm::Workspace ws;
    const std::string exe = pm::currentExecutablePath(argv[0]);
    ws.home = pm::resolveAppHome(home, exe);
    ws.version = pm::VersionInfo::ofExecutable(exe);
    pm::ui::QtHost host(nullptr);
    ws.host = &host;
    ws.keyring = &pm::systemKeyring();
    pm::ui::MainWindow window(ws, host, args);
    host.setParent(&window);
    window.show();
    if (!screenshots.isEmpty()) {
        // The captured locals stay alive, as main sits in exec until the window is closed.
        QTimer::singleShot(300, &window, [&] {
            pm::ui::saveScreenshots(window, screenshots);
            window.close();
        });
    }
    return app.exec();
}
