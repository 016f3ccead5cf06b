#pragma once

#include <string>
#include <string_view>

namespace pm {

struct AppHome;

// Every generation run renews a small stamp in the application home, one file per main folder
// (site-runs/<hash of the folder>.txt, its first line new with each run). A preview of that
// site, served by this process or by another one, polls the file and reloads the browser when
// it changes. The stamp lies outside the site and outside every folder that a send reads.
std::string runStampPath(const AppHome& home, std::string_view mainFolder);

// Renews the stamp of the main folder. A home that cannot be written costs only the reload, so
// nothing is thrown.
void stampGenerationRun(const AppHome& home, std::string_view mainFolder) noexcept;

}  // namespace pm
