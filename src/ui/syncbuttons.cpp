#include "syncbuttons.h"

#include "mainwindow.h"
#include "projectpage.h"
#include "sendplandialog.h"

#include "session/workspace.h"

#include "publish/sync.h"

#include <QEvent>

#include <memory>

namespace pm::ui {

SyncButtons::SyncButtons(MainWindow& window, Workspace& ws, FtpClient& client)
    : QObject(&window), window_(window), ws_(ws), client_(client) {
    ProjectPage* p = window_.project;
    connect(p->btnSYNCFTP, &QPushButton::clicked, this, &SyncButtons::sync);
    connect(p->btnSHOWSEND, &QPushButton::clicked, this, [this] { showPlan(false); });
    connect(p->btnSHOWSYNC, &QPushButton::clicked, this, [this] { showPlan(true); });
    p->btnSENDFTP->installEventFilter(this);
    followSendButton();
}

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

void SyncButtons::sync() {
    SyncOptions options;
    options.deleteRemote = window_.project->chkSYNCDELETE->isChecked();
    QProgressBar* bar = window_.project->pbSENDFTP;
    bar->setValue(0);
    bar->setVisible(true);
    const auto progress = [bar](int percent) {
        QMetaObject::invokeMethod(
            bar, [bar, percent] { bar->setValue(percent); }, Qt::QueuedConnection);
    };
    window_.runInBackground(
        QStringLiteral("Synchronising"),
        [this, options, progress] { synchroniseSite(ws_, client_, options, progress); },
        [bar] { bar->setVisible(false); }, "Synchronised");
}

void SyncButtons::showPlan(bool ofSync) {
    SyncOptions options;
    options.dryRun = true;
    options.deleteRemote = window_.project->chkSYNCDELETE->isChecked();
    auto plan = std::make_shared<std::optional<TransferPlan>>();
    window_.runInBackground(
        QStringLiteral("Comparing"),
        [this, ofSync, options, plan] {
            *plan = ofSync ? synchroniseSite(ws_, client_, options) : planSend(ws_, client_);
        },
        [this, plan, options] {
            if (!*plan) return;
            SendPlanDialog dialog(ws_, **plan, options.maxDeletes, &window_);
            dialog.exec();
        });
}

}  // namespace pm::ui
