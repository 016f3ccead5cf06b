/*
 * Adds the two preview commands to a menu and owns the local server behind them. Starting compares
 * the project's current options with those of the running server, restarts it only when they
 * differ, and then opens its address in the browser. The server pointer is the whole state: it
 * decides whether Stop preview is enabled, so each change to it has to be followed by
 * updateActions().
 */
#include "sitepreview.h"

#include "guard.h"

#include "session/workspace.h"

#include "publish/siteserver.h"

#include "base/errors.h"
#include "base/host.h"

namespace pm::ui {

SitePreview::SitePreview(Workspace& ws, Host& host, QMenu* menu, QAction* after, QWidget* window)
    : QObject(window), ws_(ws), host_(host), window_(window) {
    auto action = [&](const char* name, const QString& text, const QString& hint) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    actPREVIEWSITE = action("actPREVIEWSITE", QStringLiteral("Preview si&te"),
                            QStringLiteral("Serve the whole site on this computer and open it in the browser"));
    actSTOPPREVIEW = action("actSTOPPREVIEW", QStringLiteral("Sto&p preview"), QStringLiteral("Stop serving the site"));
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(after);
    // insertActions puts actions before a given one, so the action following after is wanted. With
    // after at index 3 of 5 that is index 4; when after is last or not in the menu, null appends
    // both at the end.
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
    menu->insertActions(before, {actPREVIEWSITE, actSTOPPREVIEW});
    connect(actPREVIEWSITE, &QAction::triggered, this, &SitePreview::start);
    connect(actSTOPPREVIEW, &QAction::triggered, this, &SitePreview::stop);
    updateActions();
}

// Defined here because the unique_ptr needs the complete SiteServer to delete it, and the header
// only declares it.
SitePreview::~SitePreview() = default;

void SitePreview::start() {
    guarded(window_, [&] {
        SiteServerOptions options = siteServerOptions(ws_);
        if (server_) {
            const SiteServerOptions& now = server_->options();
            if (now.root != options.root || now.siteUrl != options.siteUrl || now.mainPage != options.mainPage) {
                // The same port again, so that a page still open in the browser goes on working.
                options.port = server_->port();
                // The old server goes first, as it still holds the port the new one is to take.
                server_.reset();
            }
        }
        if (!server_) {
            try {
                server_ = std::make_unique<SiteServer>(options);
            } catch (const UserError&) {
                // A start that fails on a given port is tried once more with port 0; a failure
                // with port 0 itself goes out to guarded.
                if (options.port == 0) throw;
                options.port = 0;
                server_ = std::make_unique<SiteServer>(options);
            }
            ws_.log.append("Site preview at " + server_->address());
        }
        host_.openDocument(server_->address());
    });
    // Outside the guarded part, so that Stop preview matches server_ even when the restart failed
    // after the old server was dropped.
    updateActions();
}

void SitePreview::stop() {
    if (!server_) return;
    server_.reset();
    ws_.log.append("Site preview stopped.");
    updateActions();
}

void SitePreview::updateActions() { actSTOPPREVIEW->setEnabled(server_ != nullptr); }

}  // namespace pm::ui
