#pragma once

#include "publish/ftpclient.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct ProjectWorkspace;
struct ProjectSettings;

// How far an FTP command is, from 0 to 100. Called on the command's thread.
using FtpProgressFn = std::function<void(int percent)>;

// Tells progress (when there is one) how far a command is: position of count done.
inline void reportProgress(const FtpProgressFn& progress, int percent) {
    if (progress) progress(percent);
}
inline int percentOf(std::size_t position, std::size_t count) { return static_cast<int>(position * 100 / count); }

// The longest any one wait of an FTP command may last (connection, login, a reply, a stalled
// transfer) before the command stops with a message.
inline constexpr std::chrono::milliseconds kFtpTimeout{std::chrono::seconds(30)};

inline constexpr std::string_view kSetupFtpMessage = "Please setup FTP parameters";

// ---- connection settings ---------------------------------------------------------------------

// The protocol of rgPROTOCOL.
FtpProtocol ftpProtocolOf(const ProjectSettings& s) noexcept;
// The server, port, user and clear password of the settings; with chkPROXY ticked an FTP
// connection goes to edtFIREWALL at the same port. Throws ConversionError when edtPORT is not a
// whole number.
FtpAccount ftpAccountFrom(const ProjectSettings& s);
// The protocol, passive data connections, the TLS CA file, the SSH key file, the timeout.
FtpOptions ftpOptionsFrom(const ProjectSettings& s, std::chrono::milliseconds timeout = kFtpTimeout);
// ftpOptionsFrom with the host keys checked against the user's ~/.ssh/known_hosts and the
// project's known-hosts file, and a key that is unknown or changed put to the user through
// Host::acceptServerKey; an accepted key is added to the project's file.
FtpOptions ftpOptionsFor(ProjectWorkspace& ws, std::chrono::milliseconds timeout = kFtpTimeout);
// The project's known-hosts file: edtKNOWNHOSTS, or the project file's name with ".known_hosts"
// in the application's conf folder.
std::string projectKnownHostsFile(const ProjectWorkspace& ws);
// What the user is asked about a host key the known-hosts files do not vouch for.
std::string hostKeyQuestion(const HostKeyPrompt& prompt);
// The number of connections a send may use at once, edtCONNECTIONS bounded to 1..16; a value
// that is no whole number throws ConversionError.
int ftpConnectionsOf(const ProjectSettings& s);
// Whether the settings give what logging in needs: a password, or over SFTP a key file (whose
// passphrase, if any, is the password).
bool hasFtpLogin(const ProjectSettings& s) noexcept;
// Server, user, login (hasFtpLogin) and remote data folder are filled in: what the read and the
// comments download need before they connect.
bool hasFtpParameters(const ProjectSettings& s) noexcept;

// ---- listings ----------------------------------------------------------------------------------

// The comments a listing names, sorted by name without regard to case: plain names only (others
// are logged and skipped) and, with a post number, only names whose second "."-separated word
// is that number.
std::vector<std::string> commentNames(ProjectWorkspace& ws, FtpClient& client,
                                      const std::optional<std::string>& postNumber);

// Logs that a listed name is not used because it is not a plain file name.
void logSkippedName(ProjectWorkspace& ws, std::string_view name);

// ---- running an FTP command --------------------------------------------------------------------

// Clears the secret out of a message, as a server may echo what it was sent. Only occurrences
// standing alone are masked, so a short password does not garble the words of a reply.
std::string withoutSecret(std::string text, const std::string& secret);
// Disconnects, passing over any failure: for the end of a command that failed already.
void closeQuietly(FtpClient& client) noexcept;

// Runs the body of one FTP command on client. While it runs, the connection events write
// "Connected" and "Disconnected" to the log, and a stop asked for through ws.stop (from any
// thread) aborts the client: its running operation fails as aborted, or the next one as not
// connected. A command whose stop was asked for before it began fails at once as aborted. When
// the body throws, the connection is closed; an FtpError puts its status text (if any) on the
// status line and is passed on with its message (the server's reply line) cleared of the clear
// password. One command at a time runs on a client.
void runFtpCommand(ProjectWorkspace& ws, FtpClient& client, const std::function<void()>& body);

// Inside runFtpCommand: connects with the current settings (step 3 of the send).
void connectFromSettings(ProjectWorkspace& ws, FtpClient& client, std::chrono::milliseconds timeout = kFtpTimeout);

// ---- remote folders ----------------------------------------------------------------------------

// Changes to a remote folder setting: an absolute one as it is, a relative one from the login
// folder, as the uploads into it resolve it.
void changeToRemoteFolder(FtpClient& client, const std::string& folder);

// Creates the remote folder when it is missing, parents first, each with the log line
// "Creating remote folder " + its path; a folder that cannot be created throws (MakeDir). Leaves
// the client in the login folder.
void ensureRemoteFolder(ProjectWorkspace& ws, FtpClient& client, const std::string& folder);

// ---- the send ----------------------------------------------------------------------------------

inline constexpr std::string_view kStoredPasswordKey = "lblPASS_Caption";

// The bytes of a project file as they go to the server: a stored password form replaced by
// "---" (no password stored); a file without one is returned unchanged.
std::string withoutStoredPassword(std::string_view projectFile);

// The transfer type of a conf file: image for ".JPEG", ".JPG" and ".GIF" in any letter case,
// ASCII for everything else.
TransferType confFileTransferType(std::string_view path) noexcept;

// Whether a generated file is a post page, which the generator names by its post's time stamp, a
// "-" and the post's SEO name ("1049328060-first-post.html"): a page other pages link to.
bool isPostPageName(std::string_view name) noexcept;

// btnSENDFTPClick2, from the copy of the project file to the emptied lists, over up to
// ftpConnectionsOf() connections through FtpClient::runUploads (each file under a temporary
// name, then renamed into place). What pages link to goes first: the
// data archive, the conf files and the images, then the post pages, then the rest of the queue. Progress: 0 at the
// start, then the share of the bytes sent; the log has a line per file and every few seconds the files and bytes done.
// Without a password (or over SFTP a key file) it stops at once with kSetupFtpMessage. Missing remote folders are
// created before the uploads. Every project file (*.pmp) among the conf files goes without its stored password. After
// the uploads, folders to be emptied (chkDELDATAREMOTE, chkDELCONFREMOTE) lose every name but those just sent, and the
// pages queued for deletion (lstDELETEFTP) are deleted from the remote main folder; one the server does not have (550)
// is logged and passed over. A failure stops the send (what went stays sent) and is thrown; the queue then holds
// exactly the files that did not arrive, the data list goes only when the archive arrived, and the change keys and the
// project file copy stay, so the next send repeats what did not go; a stop (ws.stop) ends it as a failure does. What it
// uploads and deletes is entered in the server's manifest, after a failure or a stop too
// (saveRemoteManifestAfterFailure). Runs on a worker thread as long as nothing else uses the
// workspace meanwhile.
void sendToFtp(ProjectWorkspace& ws, FtpClient& client, const FtpProgressFn& progress = {},
               std::chrono::milliseconds timeout = kFtpTimeout);

}  // namespace pm
