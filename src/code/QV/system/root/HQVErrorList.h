// HQVErrorList: the page error list, the root object "Errors" of the page
// scripts. It is its own collection view and iterator over the entries it
// owns. The CSV imports add an entry for each rejected row and leave the
// report of the last import in the list's properties (see ImportCSVFile.h);
// otherwise a template sees what it put there.
#pragma once

#include "QV/system/root/HQVErrorItem.h"
#include "QVObject/common/CsvRowImport.h"
#include "objects/model/HCollection.h"
#include "objects/model/HItems.h"
#include "objects/model/HIterator.h"

class HQVErrorList : public HObject, public HCollection, public HIterator {
public:
    // Kind 5 answers the collection view; every other kind null.
    void* GetInterface(int kind) override;

    HItems<HQVErrorItem>& GetItems() { return m_items; }
    // A new entry at the end.
    void AddEntry(int32_t line, int32_t code, const char* label = nullptr);

    // The last CSV import's report: its rejected rows become entries, its
    // counts the properties below; complete is false for an import that an
    // error ended, whose rows the request then does not store.
    void SetImportReport(const HCsvImportReport& report, bool complete);
    // "Rows", "Taken", "Rejected", "Committed" (the taken rows of a complete
    // import, else 0), "LastLine" (integers) and "Complete" (1 or 0) of the
    // last import, any letter case; the null value before any import and for
    // other names.
    const HValue* GetProperty(const char* name) override;

    int32_t GetCount() override { return m_items.GetCount(); }
    // Deletes every entry.
    void RemoveAll() override;
    // Places the read position on the first entry.
    HIterator* GetIterator() override;
    int HasNext() override { return m_position != nullptr; }
    // The entry under the read position, which then moves on; past the last
    // entry HInvalidArgumentException.
    HObject* GetNext() override;

private:
    struct ImportCounts {
        const char* name;
        int32_t value;
    };
    HItems<HQVErrorItem> m_items;
    bool m_hasImport = false;
    ImportCounts m_import[6] = {{"Rows", 0},      {"Taken", 0},    {"Rejected", 0},
                                {"Committed", 0}, {"LastLine", 0}, {"Complete", 0}};
    HValue m_result;
    HItems<HQVErrorItem>::Position m_position = nullptr;
};
