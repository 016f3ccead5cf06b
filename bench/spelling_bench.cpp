// The post editor with a 50,000-word post: how long opening it takes, how long the background
// pass needs to check every word, and how long a keystroke takes, with spell checking against
// the HTML colouring alone (the editor as it was before) in the same run.
//
//   [ROUNDS=3] spelling_bench [WORDS] [DICTIONARY]      (defaults: 50000 cs_CZ)
//
// Runs offscreen; needs the Debian dictionaries (tools/deps.sh).

#include "editorcommands.h"
#include "editorspelling.h"
#include "htmlhighlighter.h"
#include "spellhighlighter.h"

#include "posts/postsworkspace.h"
#include "posts/spelling.h"

#include "base/fileio.h"
#include "base/text.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace pm;

namespace {

// Words of the dictionary itself (the stems of its .dic file), every fiftieth one with two
// letters swapped: a text of the dictionary's language with about 2% misspelt words.
QString makePost(const DictionaryInfo& dictionary, int words) {
    std::vector<QString> stems;
    for (const auto& line : splitLines(readFile(dictionary.dicFile))) {
        const std::string stem = line.substr(0, line.find('/'));
        if (stem.size() >= 3 && stem.size() <= 12 && stem.find_first_of("0123456789.") == std::string::npos) {
            stems.push_back(QString::fromStdString(stem));
        }
    }
    std::mt19937 random(20240501);
    std::uniform_int_distribution<std::size_t> pick(0, stems.size() - 1);
    QString post;
    for (int i = 0; i < words; ++i) {
        if (i % 120 == 0) post += i == 0 ? QStringLiteral("<p>") : QStringLiteral("</p>\n<p>");
        if (i % 600 == 300) post += QStringLiteral("<!-- poznámka autora -->\n");
        QString w = stems[pick(random)];
        if (i % 50 == 25 && w.size() > 3) std::swap(w[1], w[2]);
        if (i % 40 == 7) w = QStringLiteral("<b>") + w + QStringLiteral("</b>");
        if (i % 90 == 11) w = QStringLiteral("<a href=\"http://example.com/a/b.html\">") + w + QStringLiteral("</a>");
        post += w;
        post += (i % 12 == 11) ? QStringLiteral("\n") : QStringLiteral(" ");
    }
    return post + QStringLiteral("</p>\n");
}

struct Figures {
    double openMs = 0;       // the text set, laid out and painted once
    double checkedMs = 0;    // until every word was answered (spelling only)
    double keyMedianMs = 0;  // a typed character, highlighted and painted
    double keyMaxMs = 0;
    double busyKeyMaxMs = 0;  // the same while the background pass still runs (spelling only)
    int textChanges = 0;      // textChanged signals beyond the typed characters
    int underlined = 0;
};

int underlinedBlocks(const QPlainTextEdit& e) {
    int n = 0;
    for (QTextBlock b = e.document()->begin(); b.isValid(); b = b.next()) n += ui::SpellHighlighter::underlined(b);
    return n;
}

// Types characters into the middle of the visible text, each followed by a repaint.
std::vector<double> typeInto(QPlainTextEdit& e, int count) {
    std::vector<double> ms;
    QTextCursor c = e.cursorForPosition(QPoint(40, e.viewport()->height() / 2));
    c.movePosition(QTextCursor::EndOfBlock);
    e.setTextCursor(c);
    const QString text = QStringLiteral(" přílišžluťoučký kůň úpěl ďábelské ódy");
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        QTest::sendKeyEvent(QTest::Click, &e, Qt::Key_unknown, QString(text[i % text.size()]), Qt::NoModifier);
        e.viewport()->repaint();
        QCoreApplication::processEvents();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

Figures measure(PostsWorkspace& ws, const QString& post, bool spelling, const std::string& dictionary) {
    Figures f;
    QPlainTextEdit editor;
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.resize(1000, 800);
    ui::EditorSpelling* checker = nullptr;
    if (spelling) {
        checker = new ui::EditorSpelling(ws, &editor);
        ws.settings.cmbSPELLDICT = dictionary;
        checker->followProject();
        // The dictionary is loaded once, before the clock starts, as after the first post.
        while (ws.spelling.speller() == nullptr || checker->busy()) QCoreApplication::processEvents();
    } else {
        new ui::HtmlHighlighter(editor.document());
    }
    editor.show();
    QCoreApplication::processEvents();
    int changes = 0;
    QObject::connect(&editor, &QPlainTextEdit::textChanged, [&] { ++changes; });

    QElapsedTimer t;
    t.start();
    editor.setPlainText(post);
    editor.viewport()->repaint();
    f.openMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    if (spelling) {
        // Typing right away, while the background pass runs.
        const auto busy = typeInto(editor, 20);
        f.busyKeyMaxMs = *std::max_element(busy.begin(), busy.end());
        while (checker->busy()) QCoreApplication::processEvents();
        f.checkedMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        f.underlined = underlinedBlocks(editor);
    }
    changes = 0;
    auto keys = typeInto(editor, 200);
    f.textChanges = changes - 200;  // each typed character is one
    std::sort(keys.begin(), keys.end());
    f.keyMedianMs = keys[keys.size() / 2];
    f.keyMaxMs = keys.back();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int words = argc > 1 ? std::atoi(argv[1]) : 50000;
    const std::string dictionary = argc > 2 ? argv[2] : "cs_CZ";
    PostsWorkspace ws;
    ws.home.home = QDir::tempPath().toStdString() + "/postmill-spelling-bench";
    const auto all = findDictionaries(dictionaryFolders(ws.home));
    const DictionaryInfo* d = findDictionary(all, dictionary);
    if (d == nullptr) {
        std::fprintf(stderr, "dictionary %s not found: run tools/deps.sh\n", dictionary.c_str());
        return 1;
    }
    const QString post = makePost(*d, words);
    // The two editors take turns; each figure is the best of its rounds, as the machine may be
    // busy with other work.
    const int rounds = qEnvironmentVariableIsSet("ROUNDS") ? qEnvironmentVariableIntValue("ROUNDS") : 3;
    std::printf("post: %d words, %lld lines, %lld characters, dictionary %s, best of %d rounds\n", words,
                static_cast<long long>(post.count(QLatin1Char('\n'))), static_cast<long long>(post.size()),
                dictionary.c_str(), rounds);
    Figures plain, spell;
    auto best = [](Figures& into, const Figures& f, bool first) {
        auto keep = [first](double& a, double b) { a = first ? b : std::min(a, b); };
        keep(into.openMs, f.openMs);
        keep(into.checkedMs, f.checkedMs);
        keep(into.keyMedianMs, f.keyMedianMs);
        keep(into.keyMaxMs, f.keyMaxMs);
        keep(into.busyKeyMaxMs, f.busyKeyMaxMs);
        into.textChanges = std::max(into.textChanges, f.textChanges);
        into.underlined = f.underlined;
    };
    for (int r = 0; r < rounds; ++r) {
        best(plain, measure(ws, post, false, dictionary), r == 0);
        best(spell, measure(ws, post, true, dictionary), r == 0);
    }
    std::printf("                          colouring only   with spelling   ratio\n");
    std::printf("open (set, lay out, paint)  %9.1f ms     %9.1f ms   %5.2f\n", plain.openMs, spell.openMs,
                spell.openMs / plain.openMs);
    std::printf("keystroke, median           %9.2f ms     %9.2f ms   %5.2f\n", plain.keyMedianMs, spell.keyMedianMs,
                spell.keyMedianMs / plain.keyMedianMs);
    std::printf("keystroke, slowest          %9.2f ms     %9.2f ms   %5.2f\n", plain.keyMaxMs, spell.keyMaxMs,
                spell.keyMaxMs / plain.keyMaxMs);
    std::printf("keystroke during the background pass, slowest: %.2f ms\n", spell.busyKeyMaxMs);
    std::printf("every word checked after: %.0f ms (%d blocks underlined)\n", spell.checkedMs, spell.underlined);
    std::printf("text changes beyond the typed ones: %d\n", spell.textChanges);
    // The copy of the whole text that the blog page makes when the post's text is read (save,
    // autosave, preview), never on a keystroke.
    QElapsedTimer copy;
    copy.start();
    const std::string body = ui::fromEditor(post);
    std::printf(
        "the blog page's copy of the whole text, made on save, autosave and preview only: %.2f ms (%zu bytes)\n",
        static_cast<double>(copy.nsecsElapsed()) / 1e6, body.size());
    return 0;
}
