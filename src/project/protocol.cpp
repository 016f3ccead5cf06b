/*
 * Maps the rgPROTOCOL number to its name and port, and tells which connection controls matter for
 * it.
 */
#include "project/protocol.h"

#include <array>

namespace pm {

namespace {

// The index is the rgPROTOCOL value, so the order must follow the kProtocol constants.
constexpr std::array<std::string_view, 3> kNames = {"ftp", "ftps", "sftp"};

}  // namespace

std::string_view protocolName(int rgPROTOCOL) noexcept {
    return rgPROTOCOL >= 0 && rgPROTOCOL < static_cast<int>(kNames.size()) ? kNames[rgPROTOCOL] : kNames[0];
}

std::optional<int> protocolOfName(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::string_view usualPort(int rgPROTOCOL) noexcept { return rgPROTOCOL == kProtocolSftp ? "22" : "21"; }

std::string portForProtocol(std::string_view port, int rgPROTOCOL) {
    // FTP and FTPS share port 21, so SFTP is the other side for both. Port "22" with FTPS chosen
    // gives "21", while "2121" stays.
    const int other = rgPROTOCOL == kProtocolSftp ? kProtocolFtp : kProtocolSftp;
    return std::string(port == usualPort(other) ? usualPort(rgPROTOCOL) : port);
}

bool appliesToProtocol(std::string_view control, int rgPROTOCOL) noexcept {
    if (control == "edtSSHKEY" || control == "edtKNOWNHOSTS") return rgPROTOCOL == kProtocolSftp;
    if (control == "edtCAFILE") return rgPROTOCOL == kProtocolFtps;
    if (control == "edtFIREWALL" || control == "chkPROXY" || control == "chkPASSIVE") {
        return rgPROTOCOL != kProtocolSftp;
    }
    return true;
}

}  // namespace pm
