#pragma once

#include "publish/send.h"
#include "publish/stagedfiles.h"

#include <string_view>

namespace pm {

struct ProjectWorkspace;
struct UploadList;
class FtpClient;

inline constexpr std::string_view kUnzipQuestion = "Do you want to unzipped file data.zip?";
inline constexpr std::string_view kExtractFailedMessage = "Error in Extract; Fatal DLL Exception in mainunit";

// actREADFROMFTPExecute: lstFROMFTP and lstTEMPFROMFTP emptied, then filled with the names listed
// in the remote data and conf folders. Throws UserError without an open project or with
// "Please setup FTP parameters"; an FTP failure stops it with what was listed so far kept.
void readFromFtp(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout = kFtpTimeout);

// btnSAVETOLOCALClick2: downloads the names of lstFROMFTP into the data folder, or, when the list
// is exactly "data.zip", that archive (image) with the question whether to unpack it. Posts go
// in ASCII; only names that Read takes for a post file are fetched, and "data.zip" (in image
// mode); others are skipped with a log line. Everything new is written beside the local files
// under temporary names first (an archive is also unpacked so); only when all of it is complete
// are, with chkDELDATALOCAL ticked, the other plain files of the data folder deleted and the new
// files moved into place, so a failure at any step leaves the local files as they were. Empties
// lstFROMFTP when done. An archive that cannot be unpacked stays in the folder as data.zip and
// the command ends with kExtractFailedMessage (or, when only the deletion needed it whole, with
// a message that nothing was deleted). Uses the current connection settings. The question goes
// through the host on the calling thread, with the connection already closed.
void downloadDataList(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout = kFtpTimeout);

// The download of the archive in the parts a window runs apart, asking its question on its own
// thread in between. listsDataArchive: lstFROMFTP is exactly "data.zip". fetchDataArchive
// downloads it beside the local files under a temporary name (gone again when the result is
// dropped unfinished) and disconnects; a failure or a stop (ws.stop) keeps lstFROMFTP.
// finishDataArchive then does the rest for the answer given: unpacks, deletes, moves into place
// and empties lstFROMFTP.
struct FetchedDataArchive {
    StagedFiles archive;
    std::string folder;   // the data folder, with its separator
    std::string zipPath;  // where the archive waits
};
bool listsDataArchive(const UploadList& up);
FetchedDataArchive fetchDataArchive(ProjectWorkspace& ws, FtpClient& client,
                                    std::chrono::milliseconds timeout = kFtpTimeout);
void finishDataArchive(ProjectWorkspace& ws, FetchedDataArchive fetched, bool unpack);

// btnSAVECONFTOLOCALClick2: the same for lstTEMPFROMFTP into the conf folder, every plain name in
// ASCII, with chkDELCONFLOCAL.
void downloadConfList(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout = kFtpTimeout);

}  // namespace pm
