#pragma once

#include <QDialog>

namespace pm {
struct VersionInfo;
}

namespace pm::ui {

// "About": the program picture, its version, build and compile time.
class AboutBox final : public QDialog {
    Q_OBJECT
public:
    AboutBox(const VersionInfo& version, QWidget* parent = nullptr);
};

}  // namespace pm::ui
