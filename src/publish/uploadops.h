#pragma once

#include <string>
#include <vector>

namespace pm {

struct Workspace;

// pathDATA + "data.zip".
std::string dataArchivePath(const Workspace& ws);

// chkALLFILESClick2. Ticked: every post file of the data folder is appended to lstDATAFTP and
// data.zip is written with exactly those files; a failure throws UserError
// "Error in Add; Fatal DLL Exception in mainunit" after logging the cause. Unticked: the list is
// emptied and the archive deleted. Setting the state it already has does nothing.
void setAllFiles(Workspace& ws, bool checked);

// chkOTHERFILESClick2: ticked appends every plain file of the conf folder to lstOTHERFILES;
// unticked empties it.
void setOtherFiles(Workspace& ws, bool checked);

// chkALLIMAGESClick2: lstIMAGES emptied, then, when ticked, every plain file of the image folder.
void setAllImages(Workspace& ws, bool checked);

// RxSpeedButton3Click2: the entry of lstFILESFTP at index; nothing without a valid index.
void removeQueuedFile(Workspace& ws, int index);

// lstFILESFTPDblClick: the lines written to tmp.tmp in the conf folder and shown in a text editor.
void showLinesInEditor(Workspace& ws, const std::vector<std::string>& lines);

}  // namespace pm
