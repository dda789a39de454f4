// Stored files of records as page output: download and image pop-up URLs,
// the lightbox calls of the page scripts, file links and inline images that
// the page script sizes once loaded; and the items of other applications
// (address-book companies, cabinet files) that AppAddress and AppFile
// values point to. Every text that comes from a stored value is escaped
// for where it stands: in a URL, in a script string, in an attribute.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HObject;
class HValue;

// What these writers need of the request's client and of the two other
// applications; bound by the program. Unbound: no special browser, and no
// linked item is found.
struct HDBViewerHooks {
    // An iPhone, iPad or iPod browser (which turns pictures itself).
    bool (*isIOS)() = nullptr;
    // A browser that takes a download's name from the last path element
    // (Safari on a Mac or iOS, the maker's Android browser and client).
    bool (*namesFileInPath)() = nullptr;
    // The company card of the id with its book's id, and whether the
    // logged-in user may read it; null for none.
    HObject* (*findCompany)(uint32_t id, uint32_t& bookID, bool& readable) = nullptr;
    // The cabinet file with its folder's id and readability; null for none.
    HObject* (*findCabinetFile)(uint32_t id, uint32_t& folderID, bool& readable) = nullptr;
};

HDBViewerHooks& GetDBViewerHooks();

// The CSS class of an Exif orientation (1 to 8); rotated tells that the
// picture's width and height swap (5 to 8).
const char* GetImageOrientationClass(const HValue& orientation, bool& rotated);
// base null: the program's own script address.
void MakeRecordFileURL(const char* fileName, uint32_t did, uint32_t rid, uint32_t fid, uint32_t fileID,
                       const char* base, bool inlineFlag, HBasicString<>& out);
void MakeImageViewDialogURL(uint32_t did, uint32_t rid, uint32_t fid, uint32_t fileID, const char* base,
                            HBasicString<>& out);
void MakeImagePopupScript(const char* url, HBasicString<>& out);
void MakeFileLightboxScript(const char* key, const char* url, const char* fileName, const HValue& orientation,
                            HBasicString<>& out);
void MakeImageLightboxScript(const char* key, const char* url, const char* title, HBasicString<>& out);

// The opening of a file link by the user's image setting and the request's
// "LoadLightbox": an image pop-up, a lightbox "div" or a download link.
void PutFileLinkStart(bool image, uint32_t did, uint32_t rid, uint32_t fid, uint32_t fileID, const char* fileName,
                      const char* key, const HValue& orientation, const char* base);
void PutFileLinkEnd(bool image);
// The name as a link when the stored file exists, else the bare name.
void PutFileLink(uint32_t did, uint32_t rid, uint32_t fid, uint32_t fileID, const char* fileName, const char* key,
                 const HValue& orientation, const char* base);
// An inline image (with the system's "Inline" on and an image name), else
// PutFileLink. Maximum sizes of 0 are no limit.
void PutInlineImage(uint32_t did, uint32_t rid, uint32_t fid, uint32_t fileID, const char* fileName,
                    const char* key, const HValue& orientation, bool verticalAlign, long maxWidth, long maxHeight,
                    const char* base);

// The company (type 18) or cabinet file (19) of the id with its owner's id
// and readability; null for none or another type.
HObject* GetAppLinkedItem(int32_t type, uint32_t id, uint32_t& ownerID, bool& readable);

// The text of the request parameter; "" when absent.
const char* RequestParameterText(const char* name);
// The request writes a print page or a spreadsheet ("IsPrint",
// "OutputAsXls"), where no link or button belongs.
bool IsPrintOutput();
