#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace pm {
struct Workspace;
class Host;
class SiteServer;
}  // namespace pm

namespace pm::ui {

// Blog › Preview site and Stop preview: the open project's generated site served on 127.0.0.1
// and opened in the browser, which reloads after each generation run. The server runs until
// Stop preview or until the window goes.
class SitePreview final : public QObject {
    Q_OBJECT
public:
    // The two commands go into menu after `after`.
    SitePreview(Workspace& ws, Host& host, QMenu* menu, QAction* after, QWidget* window);
    ~SitePreview() override;

    QAction* actPREVIEWSITE = nullptr;
    QAction* actSTOPPREVIEW = nullptr;

    // The server while one runs, else null.
    SiteServer* server() const noexcept { return server_.get(); }

    // Serves the open project's site (again, when its folder or URL changed) and opens it.
    void start();
    void stop();

private:
    void updateActions();

    Workspace& ws_;
    Host& host_;
    QPointer<QWidget> window_;
    std::unique_ptr<SiteServer> server_;
};

}  // namespace pm::ui
