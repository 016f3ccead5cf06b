/*
 * Starts site synchronisation and the two dry runs as background transfers of the main window.
 * Each command returns at once if the window is busy, otherwise builds a job whose worker part
 * leaves its result in shared storage and whose done part reads it on the window's side. A sync
 * that meets too many deletions ends with an exception, is put to the user and, if allowed,
 * started again with a higher limit. An event filter on the send button keeps the other buttons
 * enabled or disabled with it.
 */
#include "syncbuttons.h"

#include "mainwindow.h"
#include "projectpage.h"
#include "sendplandialog.h"

#include "session/workspace.h"

#include "publish/sync.h"

#include "base/host.h"

#include <QEvent>
#include <QProgressBar>

#include <functional>
#include <memory>
#include <optional>

namespace pm::ui {

SyncButtons::SyncButtons(MainWindow& window, Workspace& ws) : QObject(&window), window_(window), ws_(ws) {
    ProjectPage* p = window_.project;
    connect(p->btnSYNCFTP, &QPushButton::clicked, this, [this, p] {
        SyncOptions options;
        options.deleteRemote = p->chkSYNCDELETE->isChecked();
        sync(options);
    });
    connect(p->btnSHOWSEND, &QPushButton::clicked, this, [this] { showPlan(false); });
    connect(p->btnSHOWSYNC, &QPushButton::clicked, this, [this] { showPlan(true); });
    p->btnSENDFTP->installEventFilter(this);
    // The filter reports changes only, so the state at the start is taken over here.
    followSendButton();
}

// Only watches: the event is passed on to the base and reaches the button as usual.
bool SyncButtons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange) followSendButton();
    return QObject::eventFilter(watched, event);
}

void SyncButtons::followSendButton() {
    ProjectPage* p = window_.project;
    // The send button is greyed with the whole page while a command runs; it stays enabled.
    const bool login = p->btnSENDFTP->isEnabledTo(p);
    for (QPushButton* b : {p->btnSHOWSEND, p->btnSYNCFTP, p->btnSHOWSYNC}) b->setEnabled(login);
}

namespace {

// The worker's progress on the bar under the buttons and on the window's own.
std::function<void(int)> progressOn(QProgressBar* bar, QProgressBar* busy) {
    // Called on the worker's thread, where widgets must not be touched; the queued call sets the
    // value on each bar's own thread.
    return [bar, busy](int percent) {
        for (QProgressBar* b : {bar, busy}) {
            QMetaObject::invokeMethod(
                b, [b, percent] { b->setValue(percent); }, Qt::QueuedConnection);
        }
    };
}

}  // namespace

void SyncButtons::sync(SyncOptions options) {
    if (window_.busy()) return;
    QProgressBar* bar = window_.project->pbSENDFTP;
    bar->setValue(0);
    bar->setVisible(true);
    // More deletions than the limit are asked about here, on the window's thread, before anything
    // was done: the sync stops there, and goes again once the user allows them.
    options.askBeforeDeletes = false;
    // Outlives this function and is shared by the three lambdas: the job fills it, failureHandled
    // and done read it. Empty means the limit was not the cause of the end.
    auto tooMany = std::make_shared<std::optional<std::size_t>>();
    MainWindow::TransferJob job;
    job.what = QStringLiteral("Synchronising");
    job.job = [options, tooMany, progress = progressOn(bar, window_.pbBUSY)](ProjectWorkspace& ws, FtpClient& client) {
        try {
            synchroniseSite(ws, client, options, progress);
        } catch (const TooManyDeletions& e) {
            *tooMany = e.count();
            // The count is kept, but the job must still end as failed, or it would pass for a
            // finished sync.
            throw;
        }
    };
    job.doneText = "Synchronised";
    // Tells the window that this one failure is dealt with in done.
    job.failureHandled = [tooMany] { return tooMany->has_value(); };
    job.done = [this, bar, options, tooMany] {
        // Runs before the check, so the bar is hidden however the transfer ended.
        bar->setVisible(false);
        if (!*tooMany) return;
        const std::size_t count = **tooMany;
        if (ws_.ui().ask(tooManyDeletionsQuestion(count, options.maxDeletes), Buttons::YesNo, Tone::Warning) !=
            Answer::Yes) {
            ws_.status.set("Synchronisation stopped before deleting " + std::to_string(count) + " remote files");
            return;
        }
        SyncOptions allowed = options;
        // Allows exactly the number the user agreed to: if the limit was 50 and 73 were found, the
        // next run has 73, and asks again should there be more by then.
        allowed.maxDeletes = static_cast<int>(count);
        // The window must no longer be busy when done runs, since sync() would otherwise return
        // without starting.
        sync(allowed);
    };
    window_.runTransfer(std::move(job));
}

// Only the sync plan depends on the options; planSend takes none, so the delete check box has no
// effect on what a send would do.
void SyncButtons::showPlan(bool ofSync) {
    if (window_.busy()) return;
    SyncOptions options;
    options.dryRun = true;
    options.deleteRemote = window_.project->chkSYNCDELETE->isChecked();
    auto plan = std::make_shared<std::optional<TransferPlan>>();
    MainWindow::TransferJob job;
    job.what = QStringLiteral("Comparing");
    job.job = [ofSync, options, plan](ProjectWorkspace& ws, FtpClient& client) {
        *plan = ofSync ? synchroniseSite(ws, client, options) : planSend(ws, client);
    };
    job.done = [this, plan, options] {
        // Still empty when the job failed or was stopped before the comparison ended, and then
        // there is nothing to show.
        if (!*plan) return;
        SendPlanDialog dialog(ws_, **plan, options.maxDeletes, &window_);
        dialog.exec();
    };
    window_.runTransfer(std::move(job));
}

}  // namespace pm::ui
