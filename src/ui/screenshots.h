#pragma once

#include <QString>

namespace pm::ui {

class MainWindow;

// Pictures of the main window's tabs and option pages, as PNG files in folder; for the manual.
void saveScreenshots(MainWindow& window, const QString& folder);

}  // namespace pm::ui
