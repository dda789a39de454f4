// The list of screen designs offered beside the three standard ones, from
// the design service ("designlist.xml" below its configured address) or,
// without one, from the data folder; the user's custom-design settings;
// and the reset of a design choice that names a withdrawn theme.
#pragma once

#include <string>

#include "TXTools/strings/HBasicString.h"

class HObject;
class HXPathDocument;

namespace HDesignLogic {

constexpr const char* kDesignListName = "designlist.xml";
constexpr int kBadDesignListVersion = 14206;
constexpr int kDesignListRefused = 14207;

// The ids go into the value list in document order, each design's name
// into names under its id. Nothing when there is no list or the download
// fails in any way; a local list that cannot be read and a list that
// breaks the format fail (ParseDesignList).
void LoadDesignList(HObject* ids, HObject* names);
// HServerException 101 without an answer; HQVException 14207 for an answer
// other than a whole 200, also recorded as the page's HTTP error.
void FetchDesignList(HBasicString<>& text);
std::string GetLocalDesignListPath();
bool HasLocalDesignList();
// HServerException 101 when the file cannot be read whole.
void ReadLocalDesignList(HBasicString<>& text);
// HServerException 101 for no XML (or one declaring a document type),
// 10204 for a missing version, no designs, a design without id or name,
// HQVException 14206 for a version other than 1. Designs before a failing
// one have been added.
void ParseDesignList(const HBasicString<>& text, HObject* ids, HObject* names);
void CheckDesignListVersion(HXPathDocument& document);
size_t CountDesigns(HXPathDocument& document);
// The design's "id" or "name" (index from 1); 10204 when missing.
std::string GetDesignId(HXPathDocument& document, size_t index);
std::string GetDesignName(HXPathDocument& document, size_t index);

// The three standard ids, ASCII case ignored.
bool IsStandardDesign(const char* id);
// The signed-in user's "TopPage"/"CustomDesign", made when missing;
// HServerException 10102 for a guest.
HObject* GetCustomDesign();
// Drops "TX9Design" and "LastModified" of "TopPage" when the design is
// one of the eleven withdrawn themes; 10102 for a guest.
void ResetOldTheme();

} // namespace HDesignLogic
