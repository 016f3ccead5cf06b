#pragma once

#include <string>
#include <vector>

namespace pm {

struct ProjectWorkspace;

// pathDATA + "data.zip".
std::string dataArchivePath(const ProjectWorkspace& ws);

// chkALLFILESClick2. Ticked: every post file of the data folder is appended to lstDATAFTP and
// data.zip is written with exactly those files; a failure throws UserError
// "Error in Add; Fatal DLL Exception in mainunit" after logging the cause. Unticked: the list is
// emptied and the archive deleted. Setting the state it already has does nothing.
void setAllFiles(ProjectWorkspace& ws, bool checked);

// chkOTHERFILESClick2: ticked appends every plain file of the conf folder to lstOTHERFILES;
// unticked empties it.
void setOtherFiles(ProjectWorkspace& ws, bool checked);

// chkALLIMAGESClick2: lstIMAGES emptied, then, when ticked, every plain file of the image folder.
void setAllImages(ProjectWorkspace& ws, bool checked);

// RxSpeedButton3Click2: the entry of lstFILESFTP at index; nothing without a valid index.
void removeQueuedFile(ProjectWorkspace& ws, int index);

// lstFILESFTPDblClick: the lines written to tmp.tmp in the conf folder and shown in a text editor.
void showLinesInEditor(ProjectWorkspace& ws, const std::vector<std::string>& lines);

}  // namespace pm
