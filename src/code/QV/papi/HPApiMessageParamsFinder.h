// HPApiMessageParamsFinder: the parameters of the Message service's actions.
// Besides attributes of the parameters element and lists of a name, an
// action reads below its i-th item, the i-th child of the parameters
// element whatever its name. The request token is no item: it is passed
// over in the numbering as it is in the count, so that a token sent first
// does not shift the items.
#pragma once

#include <cstdint>
#include <string>

#include "QV/papi/HPApiParamsFinder.h"

class HPApiMessageParamsFinder : public HPApiParamsFinder {
public:
    using HPApiParamsFinder::HPApiParamsFinder;

    // The text of item i itself.
    int GetItemOwnText(int32_t i, HBasicString<>& out) { return ItemText(i, "/text()", out); }
    // An attribute of item i ("thread_id", "draft_id").
    int GetItemAttr(int32_t i, const char* attribute, HBasicString<>& out);
    // An attribute of the item's "follow" child ("text", "html_text").
    int GetFollowAttr(int32_t i, const char* attribute, HBasicString<>& out);
    // An attribute of the item's "thread" child ("id", "subject").
    int GetThreadAttr(int32_t i, const char* attribute, HBasicString<>& out);
    int GetThreadConfirm(int32_t i, int& out);
    // An attribute of the thread's "content" child ("body", "html_body").
    int GetContentAttr(int32_t i, const char* attribute, HBasicString<>& out);
    int32_t CountAddressees(int32_t i);
    // The "user_id" of the thread's k-th "addressee" (k from 1).
    int GetAddresseeId(int32_t i, int32_t k, uint32_t& out);
    int32_t CountRemoveFileIds(int32_t i);
    int GetRemoveFileId(int32_t i, int32_t k, uint32_t& out);
    // The "file" elements anywhere below the item's child of that name
    // ("follow" or "thread"), and an attribute ("id", "name", "mime_type")
    // of the k-th of them.
    int32_t CountFiles(int32_t i, const char* element);
    int GetFileAttr(int32_t i, const char* element, int32_t k, const char* attribute, HBasicString<>& out);
    // The base64 "content" of the item's "file" child whose "id" is fileId;
    // an id that is neither a plain name nor a number finds nothing.
    int GetFileContent(int32_t i, const char* fileId, HBasicString<>& out);

private:
    // The parameter root, the i-th item and the tail; false for a tail
    // with a name that is not plain.
    bool ItemPath(HBasicString<>& out, int32_t i, const std::string& tail);
    int ItemText(int32_t i, const std::string& tail, HBasicString<>& out);
    int32_t ItemCount(int32_t i, const std::string& tail);
};
