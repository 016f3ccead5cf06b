/*
 * Runs a window command and turns an exception that stops it into a message, shown through one
 * replaceable reporter shared by all callers.
 */
#include "guard.h"

#include "language.h"
#include "textconv.h"

#include "base/errors.h"

#include <QMessageBox>

namespace pm::ui {

namespace {

std::function<void(QWidget*, const QString&)>& reporter() {
    static std::function<void(QWidget*, const QString&)> r = [](QWidget* parent, const QString& text) {
        showMessageBox(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
    };
    return r;
}

}  // namespace

void setErrorReporter(std::function<void(QWidget*, const QString&)> r) { reporter() = std::move(r); }

bool guarded(QWidget* parent, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const Error& e) {
        reporter()(parent, messageText(e.what()));
    } catch (const std::exception& e) {
        // Other exceptions carry text in the system's local encoding. Something thrown that is not
        // a std::exception or Error passes on to the caller.
        reporter()(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

}  // namespace pm::ui
