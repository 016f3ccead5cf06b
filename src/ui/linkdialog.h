#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace pm::ui {

// "Insert link": an address and a description, the latter preset to the editor's selection.
class LinkDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LinkDialog(const QString& description, QWidget* parent = nullptr);

    QLineEdit *eURL, *eDESC;
    QPushButton *btnINSERT, *btnCANCEL;
};

}  // namespace pm::ui
