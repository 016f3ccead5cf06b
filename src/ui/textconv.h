#pragma once

#include <QString>

#include <string>
#include <string_view>

// The one boundary between the core's Windows-1250 bytes and the widgets' Unicode.
namespace pm::ui {

QString toQ(std::string_view cp1250);
// A post's text as its fields and the editor show it: the references fromQ made for characters
// Windows-1250 cannot hold show as those characters, and fromQ turns them back into the same
// bytes.
QString toQPost(std::string_view cp1250);
// A character Windows-1250 cannot hold becomes an HTML numeric character reference ("&#8364;"),
// so nothing typed or pasted is lost.
std::string fromQ(const QString& text);
// As fromQ for one-line fields of a file format: TAB, CR and LF become spaces.
std::string fromQLine(const QString& text);

}  // namespace pm::ui
