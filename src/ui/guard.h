#pragma once

#include <QWidget>

#include <functional>

namespace pm::ui {

// The boundary of a window command: runs it, and shows the message of an error that stops it.
// Returns false when the command stopped with an error.
bool guarded(QWidget* parent, const std::function<void()>& command);

// How the errors are shown; tests replace it to collect the messages.
void setErrorReporter(std::function<void(QWidget*, const QString&)> reporter);

}  // namespace pm::ui
