#pragma once

#include <QObject>

namespace pm {
struct Workspace;
struct SyncOptions;
}  // namespace pm

namespace pm::ui {

class MainWindow;

// The FTP page's "Synchronise site", "Show what would be sent" and "Show what a sync would do":
// each runs in the background as the window's other transfers do (Stop ends it), the two dry
// runs end in the list of what would be done. The buttons are enabled exactly while "Send to
// FTP" is.
class SyncButtons final : public QObject {
    Q_OBJECT
public:
    SyncButtons(MainWindow& window, Workspace& ws);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync(SyncOptions options);
    void showPlan(bool ofSync);
    void followSendButton();

    MainWindow& window_;
    Workspace& ws_;
};

}  // namespace pm::ui
