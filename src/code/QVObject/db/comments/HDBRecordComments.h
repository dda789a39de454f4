// Record comments: the record's child "Comments" (stored class
// "HDBRecordComments", spelled with its "H" as stored) holding one
// HDBRecordComment per comment with its number within the record, author,
// time, text and reply mark, and the relation "CommentNumbers" that finds a
// comment by its number.
#pragma once

#include <cstdint>

#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HMap;

class HDBRecordComment : public HTarget {
public:
    static constexpr const char* kClassName = "HDBRecordComment";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
};

class HDBRecordComments : public HContainerList {
public:
    static constexpr const char* kClassName = "HDBRecordComments";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
    // "LatestComment" (any letter case); other names null.
    HObject* GetObject(const char* name) override;

    // A comment by the logged-in user at the request time; its id.
    virtual uint32_t AddComment(int32_t number, const char* text, int32_t reply);
    // Nothing for an id the list does not hold.
    virtual void RemoveComment(uint32_t id);
    // The last comment, null for none.
    virtual HObject* GetLatestComment();
};

HDBRecordComments* GetComments(HObject* record);
HDBRecordComments* FindRecordComments(HObject* record);
HDBRecordComments* FindRecordCommentsByNumber(uint32_t did, int32_t number);
HMap* GetCommentNumbers(HObject* object);
HMap* FindCommentNumbers(HObject* object);
// Every comment of the list under its "Number" in the object's relation.
void AddCommentNumbers(HObject* object, HObject* comments);
