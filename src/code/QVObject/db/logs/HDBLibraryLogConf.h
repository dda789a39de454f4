// HDBLibraryLogConf: a database's operation-log settings, the child "Log" of
// its inner object (class "DBLibraryLogConf"). One integer per kind of
// operation switches its logging on (not 0); "Extend" is the template of the
// record-title column; "LibraryAdmin" lets the database's own
// administrators change the settings. A database without "Log" logs no
// operation. Only the stored settings live here; writing lines is the
// operation log's.
#pragma once

#include <cstdint>

#include "objects/model/HTarget.h"

class HObject;
class HProperties;

class HDBLibraryLogConf : public HTarget {
public:
    static constexpr const char* kClassName = "DBLibraryLogConf";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }

    // The operation switches, in the order the settings form sends them.
    static constexpr const char* kOperationKeys[] = {
        "RecordList", "RecordView",  "Totaling",   "AddRecord",  "EditRecord",       "DeleteRecord",
        "Replace",    "ReLookup",    "FileIO",     "MailRecord", "RecordCopy",       "AddRecordComment",
        "DeleteRecordComment", "FileDownload"};
};

// The child "Log", made as "DBLibraryLogConf" when missing (502 when the
// child there is of another class).
HDBLibraryLogConf* GetOrCreateLibraryLogConf(HObject* inner);
HDBLibraryLogConf* GetOrCreateLibraryLogConfByDID(uint32_t did);
// The child "Log" when its class is "DBLibraryLogConf"; null otherwise.
HDBLibraryLogConf* FindLibraryLogConf(HObject* inner);
HDBLibraryLogConf* FindLibraryLogConfByDID(uint32_t did);

// Whether the database logs the operation of that key: it has settings and
// their integer of the key is not 0. HServerException 501 for an unknown
// database.
bool IsLibraryLogEnabled(uint32_t did, const char* key);

// Stores the settings from the request's arguments of the same names (a
// missing one gives 0, "Extend" the empty text). fromAdministration (the
// system administration pages) also sets "LibraryAdmin" from its argument
// and needs the system administrator (10102 for a guest, 10104 otherwise).
// Else the acting user needs the database's design right (DBDesignRight.h);
// the system administrator then sets "LibraryAdmin" to 1, anybody else
// keeps it and is refused with HQVException 13690 while it is 0. Nothing
// changes on a refusal.
void SetLibraryLogSettings(uint32_t did, bool fromAdministration, const HProperties& arguments);
