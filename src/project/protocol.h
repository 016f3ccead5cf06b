#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pm {

// The values of rgPROTOCOL, in the order of its items.
inline constexpr int kProtocolFtp = 0;
inline constexpr int kProtocolFtps = 1;  // FTP with explicit TLS
inline constexpr int kProtocolSftp = 2;

// The command line's name of a protocol: "ftp", "ftps" or "sftp"; "ftp" for anything else.
std::string_view protocolName(int rgPROTOCOL) noexcept;
// The protocol of such a name; nothing for any other name.
std::optional<int> protocolOfName(std::string_view name) noexcept;

// The port a server of the protocol usually listens on: "22" for SFTP, "21" for FTP and FTPS.
std::string_view usualPort(int rgPROTOCOL) noexcept;
// The port after the protocol was changed to rgPROTOCOL: a port left at the other protocol's
// usual one follows the protocol; any other port was chosen and stays.
std::string portForProtocol(std::string_view port, int rgPROTOCOL);

// Whether a connection control of the FTP pages means anything for the protocol: the SSH key
// and known-hosts files only for SFTP, the certificate authority file only for FTPS, the
// firewall, proxy and passive mode only for FTP and FTPS. Any other control always applies.
bool appliesToProtocol(std::string_view control, int rgPROTOCOL) noexcept;

}  // namespace pm
