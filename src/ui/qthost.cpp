/*
 * Puts the program's questions, messages and requests to open files or start programs before the
 * user or the desktop, whichever thread they come from. Calls that return nothing go through
 * tell(), which runs them at once on the window's thread and queues them there from any other. The
 * two questions must hand a result back to their caller, so they check the thread themselves and
 * refuse off the window's thread.
 */
#include "qthost.h"

#include "language.h"
#include "textconv.h"

#include "base/paths.h"
#include "base/process.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QProcess>
#include <QThread>
#include <QUrl>

namespace pm::ui {

namespace {

bool onGuiThread() { return QThread::currentThread() == qApp->thread(); }

}  // namespace

// The callable may run after the caller has returned, so it must own what it uses: the callers
// here capture their strings and lists by value, never by reference. On the window's thread the
// work is done when tell() returns; from elsewhere it is only queued.
template <class F>
void QtHost::tell(F&& f) {
    if (onGuiThread()) {
        f();
    } else {
        // Carried to the window's thread without waiting for it.
        QMetaObject::invokeMethod(qApp, std::forward<F>(f), Qt::QueuedConnection);
    }
}

Answer QtHost::ask(const std::string& text, Buttons buttons, Tone tone) {
    const bool cancel = buttons == Buttons::YesNoCancel;
    if (!onGuiThread()) {
        // Commands beside the window ask before and after their background part, never in it: a
        // question from there is a fault, answered with the choice that changes nothing.
        qWarning("A question from a background command was refused: %s", text.c_str());
        return cancel ? Answer::Cancel : Answer::No;
    }
    // Tested after the thread check, so a scripted run gets the same refusal from a background
    // thread as a real one.
    if (scriptedAnswer) return scriptedAnswer(text, buttons);
    const auto r =
        showMessageBox(parent_, tone == Tone::Warning ? QMessageBox::Warning : QMessageBox::Question, messageText(text),
                       QMessageBox::Yes | QMessageBox::No | (cancel ? QMessageBox::Cancel : QMessageBox::NoButton),
                       QMessageBox::Yes, cancel ? QMessageBox::Cancel : QMessageBox::No);
    // Anything other than Yes or Cancel counts as No.
    return r == QMessageBox::Yes ? Answer::Yes : r == QMessageBox::Cancel ? Answer::Cancel : Answer::No;
}

bool QtHost::acceptServerKey(const std::string& question, const std::string& fingerprint) {
    (void)fingerprint;
    if (!onGuiThread()) {
        qWarning("A server key question from a background command was refused: %s", question.c_str());
        return false;
    }
    if (scriptedAnswer) return scriptedAnswer(question, Buttons::YesNo) == Answer::Yes;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Postmill"), toQ(question), QMessageBox::NoButton, parent_);
    box.setObjectName(QStringLiteral("dlgHOSTKEY"));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.addButton(QMessageBox::Yes);
    box.addButton(QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    // Escape and closing the box count as No, so the key is accepted only by choosing Yes.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtHost::showMessage(const std::string& text) {
    tell([this, text] {
        if (scriptedMessage) {
            scriptedMessage(text);
            return;
        }
        showMessageBox(parent_, QMessageBox::Information, messageText(text), QMessageBox::Ok, QMessageBox::Ok,
                       QMessageBox::Ok);
    });
}

void QtHost::openDocument(const std::string& pathOrUrl) {
    const QString target = toQ(pathOrUrl);
    tell([target] {
        if (target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:"))) {
            QDesktopServices::openUrl(QUrl(target));
            return;
        }
        const QFileInfo info(target);
        // A program or script is run; any other file is opened with its default program.
        if (info.isFile() && info.isExecutable()) {
            QProcess::startDetached(info.absoluteFilePath(), {});
        } else {
            QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
        }
    });
}

void QtHost::startProgram(const std::string& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const auto& a : args) list << toQ(a);
    const QString prog = toQ(program);
    tell([prog, list] { QProcess::startDetached(prog, list); });
}

void QtHost::openInTextEditor(const std::string& program, const std::string& file) {
    // "notepad.exe" and the like exist only on some systems; elsewhere the desktop's editor opens.
    if (!program.empty() && programExists(program)) {
        startProgram(program, {file});
        return;
    }
    const QString path = toQ(file);
    tell([path] { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())); });
}

}  // namespace pm::ui
