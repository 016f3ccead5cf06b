#pragma once

#include "publish/send.h"

#include <string_view>

namespace pm {

struct ProjectWorkspace;
class FtpClient;

inline constexpr std::string_view kUnzipQuestion = "Do you want to unzipped file data.zip?";
inline constexpr std::string_view kExtractFailedMessage = "Error in Extract; Fatal DLL Exception in mainunit";

// actREADFROMFTPExecute: lstFROMFTP and lstTEMPFROMFTP emptied, then filled with the names listed
// in the remote data and conf folders. Throws UserError without an open project or with
// "Please setup FTP parameters"; an FTP failure stops it with what was listed so far kept.
void readFromFtp(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout = kFtpTimeout);

// btnSAVETOLOCALClick2: downloads the names of lstFROMFTP into the data folder (ASCII), or, when
// the list is exactly "data.zip", that archive (image) with the question whether to unpack it.
// With chkDELDATALOCAL ticked, every other plain file of the data folder is deleted once the
// downloads are complete, so a failed download deletes nothing. A listed name that is not a
// plain file name is skipped with a log line. Empties lstFROMFTP when done. An archive that
// cannot be unpacked stays in the folder and the command ends with kExtractFailedMessage.
// Uses the current connection settings; may run on a worker thread (the question goes through
// the host).
void downloadDataList(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout = kFtpTimeout);

// btnSAVECONFTOLOCALClick2: the same for lstTEMPFROMFTP into the conf folder, every file in
// ASCII, with chkDELCONFLOCAL.
void downloadConfList(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout = kFtpTimeout);

}  // namespace pm
