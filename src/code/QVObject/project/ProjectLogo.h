// A project's logo: the child "Logo" ("FileName", "TimeStamp") of the
// project, whose image bytes are the file-area file Project/<logo id>. The
// file is written and removed only through the request's queued file
// actions, so it changes once the stores have committed and never outside
// the file area.
#pragma once

#include <cstdint>

class HObject;
class HUploadedFile;

namespace HProjectLogic {

// HQVException 14002 unless the upload has an image file name and begins
// with an image signature.
void CheckLogoUpload(const HUploadedFile& upload);
// Queues the removal of the logo's file and removes "Logo"; false when the
// project has none.
bool DropLogo(HObject* project);
// A new "Logo" for the checked upload, with the upload's save to its file
// queued (HServerException 502 when that cannot be queued).
void AddLogo(HObject* project, HUploadedFile& upload);
// "SetLogo" (leader's or creator's right): the old logo goes; an upload
// (checked before anything changes) becomes the new one and records the
// project's last change. Without an upload only the removal happens.
void SetLogo(uint32_t pid, HUploadedFile* upload);

} // namespace HProjectLogic
