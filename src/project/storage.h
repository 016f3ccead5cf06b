#pragma once

#include "base/fontspec.h"
#include "base/placement.h"

#include <string>
#include <string_view>
#include <vector>

namespace pm {

class IniFile;

// The storage form of settings values, shared by the application settings file and the
// project files. Readers leave the target unchanged when the key is missing.
namespace storage {

// Texts are written trimmed and quote-protected.
void writeText(IniFile& ini, std::string_view section, std::string_view key, std::string_view value);
void readText(const IniFile& ini, std::string_view section, std::string_view key, std::string& target);

// "True" / "False"; on reading the letter case is ignored and any other value leaves the flag.
void writeFlag(IniFile& ini, std::string_view section, std::string_view key, bool value);
void readFlag(const IniFile& ini, std::string_view section, std::string_view key, bool& target);

// Decimal; on reading a value that is not a decimal integer gives 0.
void writeIndex(IniFile& ini, std::string_view section, std::string_view key, int value);
void readIndex(const IniFile& ini, std::string_view section, std::string_view key, int& target);

// A list lives in its own section: "Count" and "Item0" … Writing erases the section first and
// leaves none for an empty list. Reading replaces the list when "Count" is above 0 (a missing
// item reads as empty) and leaves it as it was otherwise.
void writeList(IniFile& ini, std::string_view section, const std::vector<std::string>& items, bool protect = true);
void readList(const IniFile& ini, std::string_view section, std::vector<std::string>& target);

// Seven keys: prefix + "Charset", "Color", "Height", "Name", "Pitch", "Size", "Style".
void writeFont(IniFile& ini, std::string_view section, std::string_view prefix, const FontSpec& font);
void readFont(const IniFile& ini, std::string_view section, std::string_view prefix, FontSpec& font);
std::string fontStyleText(unsigned style);
std::string fontPitchText(FontSpec::Pitch pitch);

// "Flags", "ShowCmd", "PixelsPerInch", "MinMaxPos", "NormPos" (the last two also under the key
// followed by the screen size) and "Visible".
void writePlacement(IniFile& ini, std::string_view section, const WindowPlacement& p);
void readPlacement(const IniFile& ini, std::string_view section, WindowPlacement& p);

}  // namespace storage
}  // namespace pm
