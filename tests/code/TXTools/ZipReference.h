// Test helper: asks fixtures/zip_reference.py (Python's zipfile) to read or
// make an archive, and answers with its parsed JSON reply.
#pragma once

#include <picojson.h>

#include <cstdint>
#include <string>
#include <vector>

struct ZipFixtureEntry {
    std::string name;
    std::string data;
    std::string method = "stored";  // "stored", "deflated" or "bzip2"
    bool symlink = false;
};

// Writes an archive of the entries at path; damage ("truncate", "badcrc",
// "garbage", "longsize") then spoils it. False when Python failed.
bool MakeZipFixture(const std::string& path, const std::vector<ZipFixtureEntry>& entries,
                    const std::string& damage = "");
// Python's reading of the archive (see the script for the fields); a null
// value when Python could not read it.
picojson::value DescribeZip(const std::string& path);
// Only the entry count Python finds and the end records.
picojson::value CountZipEntries(const std::string& path);
// The Shift_JIS bytes of UTF-8 text in hex, characters it lacks as "&#%d;".
std::string ShiftJISHexWithReferences(const std::string& text);
// Bytes come back in hex; ToHex of DigestReference.h gives the same form.
// The time stamp of a local date and time under the test's TZ.
int64_t LocalTimeStamp(int year, int month, int day, int hour, int minute, int second);
// The date and time the fixtures stamp on every entry they make.
inline constexpr int kFixtureDateTime[6] = {2021, 3, 4, 5, 6, 8};
