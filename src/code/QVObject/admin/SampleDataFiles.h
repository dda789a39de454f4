// SampleDataFiles: the files a bulletin template attaches (its "Files"),
// taken from the file folder where the sample set was put. The names come
// from the template file, so each must be one plain name directly in that
// folder before it is joined to it; the file itself stays there, since
// several templates may attach the same one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;

// One name directly in the file folder: not empty, no folder separator,
// not "." or "..", no NUL.
bool IsSampleFileName(const std::string& name);
// HServerException 10302 unless every non-empty name of the template's
// "Files" passes IsSampleFileName and names a regular file (no symbolic
// link) of the file folder.
void CheckSampleFiles(HObject* entry);
// Each such file a draft file of the acting user (the draft size limit
// applies: a file over it is left out), written at once so that the
// thread can take it; the draft files' ids. The checks of CheckSampleFiles
// come first; HServerException 101 when the program cannot run file
// actions now.
std::vector<uint32_t> AddSampleDraftFiles(HObject* entry);
