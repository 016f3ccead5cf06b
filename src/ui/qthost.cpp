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

template <class F>
void QtHost::onGuiThread(F&& f) {
    if (QThread::currentThread() == qApp->thread()) {
        f();
    } else {
        QMetaObject::invokeMethod(qApp, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }
}

Answer QtHost::ask(const std::string& text, Buttons buttons, Tone tone) {
    Answer result = Answer::No;
    onGuiThread([&] {
        if (scriptedAnswer) {
            result = scriptedAnswer(text, buttons);
            return;
        }
        const bool cancel = buttons == Buttons::YesNoCancel;
        const auto r = showMessageBox(
            parent_, tone == Tone::Warning ? QMessageBox::Warning : QMessageBox::Question, messageText(text),
            QMessageBox::Yes | QMessageBox::No | (cancel ? QMessageBox::Cancel : QMessageBox::NoButton),
            QMessageBox::Yes, cancel ? QMessageBox::Cancel : QMessageBox::No);
        result = r == QMessageBox::Yes ? Answer::Yes : r == QMessageBox::Cancel ? Answer::Cancel : Answer::No;
    });
    return result;
}

bool QtHost::acceptServerKey(const std::string& question, const std::string& fingerprint) {
    (void)fingerprint;
    bool accepted = false;
    onGuiThread([&] {
        if (scriptedAnswer) {
            accepted = scriptedAnswer(question, Buttons::YesNo) == Answer::Yes;
            return;
        }
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Postmill"), toQ(question), QMessageBox::NoButton,
                        parent_);
        box.setObjectName(QStringLiteral("dlgHOSTKEY"));
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.addButton(QMessageBox::Yes);
        box.addButton(QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        accepted = box.exec() == QMessageBox::Yes;
    });
    return accepted;
}

void QtHost::showMessage(const std::string& text) {
    onGuiThread([&] {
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
    onGuiThread([&] {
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
    onGuiThread([&] { QProcess::startDetached(prog, list); });
}

void QtHost::openInTextEditor(const std::string& program, const std::string& file) {
    // "notepad.exe" and the like exist only on some systems; elsewhere the desktop's editor opens.
    if (!program.empty() && programExists(program)) {
        startProgram(program, {file});
        return;
    }
    const QString path = toQ(file);
    onGuiThread([&] { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())); });
}

}  // namespace pm::ui
