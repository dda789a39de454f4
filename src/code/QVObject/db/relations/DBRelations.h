// The operations on a database's field relations: adding, changing and
// deleting them (names unique, key fields of compatible types, the related
// key field indexed so that lookups find records quickly), the tests of
// whether one may be used or shown, and their clean-up when databases are
// imported; and the key check of a database's feeds, made in constant
// time because the key is the feed's only protection.
#pragma once

#include <cstdint>
#include <vector>

class HDBFieldRelation;
class HDBField;
class HObject;
class HProperties;

// What a relation is set to.
struct HDBRelationSettings {
    const char* name = "";
    uint32_t fid = 0;
    uint32_t relatedDID = 0;
    uint32_t relatedFID = 0;
    int32_t searchLookup = 0;
    int32_t fuzzy = 0;
    int32_t showInRecordLists = 0;
    int32_t showInFieldLists = 0;
};

// Each needs the acting user's right to administer the database
// (HServerException 10102 for a guest, 10103 otherwise) and touches the
// inner's "MTime". HServerException 10204 for a name that is not UTF-8,
// HQVException 13830 for a name another relation has, 501 for a missing
// field or related field, HQVException 13831 for key fields whose types do
// not go together.
uint32_t AddFieldRelation(uint32_t did, const HDBRelationSettings& settings);
void ModifyFieldRelation(uint32_t did, uint32_t relationID, const HDBRelationSettings& settings);
// 501 when the database has no relation list.
void DeleteFieldRelation(uint32_t did, uint32_t relationID);

HDBFieldRelation* FindFieldRelation(HObject* inner, uint32_t relationID);
// 501 when there is no such relation.
bool IsFieldRelationAvailable(uint32_t did, uint32_t relationID);
bool IsFieldRelationLinkAvailable(uint32_t did, uint32_t relationID);
int32_t IsFieldRelationFuzzy(HObject* inner, uint32_t relationID);
// Which related key field type a key field of the own type may have.
bool IsRelationTypeCompatible(int32_t ownType, int32_t relatedType);
// The relations shown for the field (in field lists with the flag, else in
// record lists) that may be linked to now, in list order.
void CollectShownRelations(uint32_t did, HDBField* field, bool fieldLists, std::vector<HDBFieldRelation*>& out);

// The first relation of the database whose lookup button "RL<relation
// id>" the submitted form carries; 0 when none was pressed.
uint32_t FindSubmittedLookup(uint32_t did, const HProperties& parameters);

// A database from elsewhere: no relation is kept and no field names a
// related field.
void ClearRelationsForImport(HObject* inner);
// Databases imported together: relations to an old id point to the new id
// at the same place; relations to any other database go.
void RemapRelationDatabases(uint32_t did, const std::vector<uint32_t>& oldIDs, const std::vector<uint32_t>& newIDs);

// Whether the key is the feed's "Key", compared in time that does not
// depend on where they differ; false without such a feed or key.
bool CheckFeedKey(uint32_t did, uint32_t feedID, const char* key);
