// HPApiMailParamsFinder: the parameters of the Mail service's actions. An
// item is the i-th parameter element of its name (i from 1); its "folder"
// and "mail" children and the mail's "file" children carry the attributes,
// the item's own "file" children the uploaded contents.
#pragma once

#include <cstdint>

#include "QV/papi/HPApiParamsFinder.h"

class HPApiMailParamsFinder : public HPApiParamsFinder {
public:
    using HPApiParamsFinder::HPApiParamsFinder;

    // The readers marked "0 when missing" set out to 0 and answer 0 then;
    // the others leave out unchanged.
    int GetItemAttrULong(const char* item, int32_t i, const char* attr, uint32_t& out);  // 0 when missing
    int GetItemAttrText(const char* item, int32_t i, const char* attr, HBasicString<>& out);
    int GetFolderAttrBool(const char* item, int32_t i, const char* attr, int& out);
    int GetFolderAttrULong(const char* item, int32_t i, const char* attr, uint32_t& out);
    int GetFolderAttrText(const char* item, int32_t i, const char* attr, HBasicString<>& out);
    int GetMailAttrULong(const char* item, int32_t i, const char* attr, uint32_t& out);  // 0 when missing
    int GetMailAttrText(const char* item, int32_t i, const char* attr, HBasicString<>& out);
    int32_t CountMailFiles(const char* item, int32_t i);
    int GetMailFileAttrText(const char* item, int32_t i, int32_t j, const char* attr, HBasicString<>& out);
    // The "content" of the item's "file" child whose "id" is fileId; a
    // fileId that is not a plain name finds nothing.
    int GetFileContent(const char* item, int32_t i, const char* fileId, HBasicString<>& out);
    int32_t CountRemoveFileIds(const char* item, int32_t i);
    int GetRemoveFileId(const char* item, int32_t i, int32_t j, uint32_t& out);

private:
    // The parameter root, then "/*[name()='item'][i]", the middle and, with
    // an attribute name, "/@attr"; false when a name is not plain.
    bool ItemPath(HBasicString<>& out, const char* item, int32_t i, const char* middle, const char* attr);
};
