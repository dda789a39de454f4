// HDBConverter: the chain that brings stores of the database application
// written by older releases to the current layout, one class per version
// step, each derived from the step before it. Every slot of a step reads the
// stored version first, returns when the store is at the step's target,
// refuses a newer one (HQVException 13766), has its parent bring the store
// to the previous target and then makes its own changes, so one call on the
// last step runs exactly the steps the stored version still needs. Callers
// use only the last step (GetVanto80ToQuaden90). Run commits each database
// and template store as soon as it is converted and closes it before the
// next: a run that stops keeps what it finished, and whatever it did not
// finish keeps its old version and is converted by the next run.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/values/HValue.h"

class HObject;

class HDBConverter {
public:
    HDBConverter();
    virtual ~HDBConverter() = default;
    HDBConverter(const HDBConverter&) = delete;
    HDBConverter& operator=(const HDBConverter&) = delete;

    // Converts every database of the root's "Databases" and every template
    // of "Templates" in list order, then the root. With a resume id, the
    // entries before the one of that id are skipped (a template id skips
    // every database); with budget > 0, the id of the first entry reached
    // after more than budget seconds since startTime is answered untouched.
    // 0 when everything was visited. A database or template that fails is
    // listed in "BrokenDBs" or "BrokenTemplates" and keeps its old store; a
    // root that fails gets "BrokenRoot". PrepareRoot's errors go on.
    virtual uint32_t Run(uint32_t resumeID, int32_t startTime, int32_t budget);
    // The changes inside one database's or template's own store.
    virtual void ConvertApplication(HObject* inner) = 0;
    // Work on the root "DB" done once before any database.
    virtual void PrepareRoot(HObject*) {}
    // ConvertApplicationEntry on the catalogue entry (when there is one),
    // then ConvertApplication on the inner object.
    virtual void ConvertDatabase(HObject* entry, HObject* inner);
    // The changes of the root "DB", after every database and template.
    virtual void ConvertRoot(HObject* root) = 0;
    // The changes of a database's entry in the root's "Databases".
    virtual void ConvertApplicationEntry(HObject* entry) = 0;

    // The highest stored version this program reads.
    double GetHighestVersion() const { return m_highest; }

protected:
    // Appends the id to the root's value vector of that name ("Items").
    void AppendBroken(HObject* root, const char* name, uint32_t id);

    HValue m_scratch;
    double m_highest;
};

// The version steps, each over its parent; the target versions are 3, 4,
// 5, 5.1, 6, 6.1, 7 and 8.
#define QV_DB_CONVERTER_STEP(Name, Parent)                                                                    \
    class Name : public Parent {                                                                              \
    public:                                                                                                   \
        void ConvertApplication(HObject* inner) override;                                                     \
        void ConvertRoot(HObject* root) override;                                                             \
        void ConvertApplicationEntry(HObject* entry) override;                                                \
    };

QV_DB_CONVERTER_STEP(HDBZendrelToVanto3, HDBConverter)
QV_DB_CONVERTER_STEP(HDBVanto3ToVanto4, HDBZendrelToVanto3)
QV_DB_CONVERTER_STEP(HDBVanto4ToVanto5, HDBVanto3ToVanto4)
QV_DB_CONVERTER_STEP(HDBVanto50ToVanto51, HDBVanto4ToVanto5)
QV_DB_CONVERTER_STEP(HDBVanto51ToVanto6, HDBVanto50ToVanto51)
QV_DB_CONVERTER_STEP(HDBVanto6ToVanto61, HDBVanto51ToVanto6)
QV_DB_CONVERTER_STEP(HDBVanto61ToVanto70, HDBVanto6ToVanto61)
QV_DB_CONVERTER_STEP(HDBVanto70ToVanto80, HDBVanto61ToVanto70)

#undef QV_DB_CONVERTER_STEP

// The members of a stored list that load, in its order; none for null or
// an object that is no list.
std::vector<HObject*> LoadedMembers(HObject* list);

// The stored version of an inner or root object as a number (the decimal
// reading of the text; 0 when missing).
double GetStoredDBVersion(HObject* object);
