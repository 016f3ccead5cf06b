#pragma once

#include "publish/sync.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace pm {
struct Workspace;
}

namespace pm::ui {

// What a send or a sync would do: a row for every upload (reason, size, remote file) and every
// remote deletion, the totals below, and above them how the server's side was known when not
// from its manifest. Shown modally with exec().
class SendPlanDialog final : public QDialog {
    Q_OBJECT
public:
    SendPlanDialog(Workspace& ws, const TransferPlan& plan, int maxDeletes, QWidget* parent = nullptr);

    QLabel* lblNOTE;
    QTreeWidget* lstPLAN;
    QLabel* lblTOTALS;
    QPushButton* btnCLOSE;
};

}  // namespace pm::ui
