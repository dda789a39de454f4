// Draft files: what a page keeps under a draft key from one request to the
// next (a search being put together, an uploaded CSV file or package). The
// file is the key's file in its slot folder, reached only by the key's owner
// (HDBDraftKey::GetFilePath). It is replaced in one step, so a later request
// reads the old bytes or the new, never part of them, and it is read only
// when it is a plain file that stays as it was while being read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class HDBDraftKey;

// Writes the bytes as the key's draft file. HServerException 101 when the
// key gives no file (empty, or not the acting user's) or its folder cannot
// be made; HFileException when the file cannot be written (the file that
// was there stays).
void WriteDraftFile(const HDBDraftKey& key, std::string_view bytes);
// The same with the contents of a file, such as an upload's temporary file;
// HFileException too when that file cannot be read.
void SaveDraftFileFrom(const HDBDraftKey& key, const char* sourcePath);

// The key's draft file. False, the bytes empty, when the key gives no file
// or there is none, when it is no plain file (a link, a folder), when it is
// larger than limit bytes, or when it changes while read.
bool ReadDraftFile(const HDBDraftKey& key, std::string& bytes, size_t limit);
