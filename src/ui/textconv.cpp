/*
 * Converts text between Windows-1250 bytes and QString by way of UTF-8, which both the codepage
 * functions and QString's std::string conversions speak.
 */
#include "textconv.h"

#include "base/codepage.h"

namespace pm::ui {

QString toQ(std::string_view cp1250) { return QString::fromStdString(codepage::toUtf8(cp1250)); }

QString toQPost(std::string_view cp1250) { return QString::fromStdString(codepage::toUtf8ShowingReferences(cp1250)); }

std::string fromQ(const QString& text) {
    return codepage::fromUtf8(text.toStdString(), codepage::Unmappable::NumericEntity);
}

std::string fromQLine(const QString& text) {
    QString t = text;
    for (QChar& c : t) {
        // Each character becomes one space, so CR LF gives two.
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    }
    return fromQ(t);
}

}  // namespace pm::ui
