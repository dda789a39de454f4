// HDraftCSVRow: one row of an uploaded CSV file as its reader hands it out,
// a value vector of texts (kind 3) that the reader reuses for every row. It
// places the fields either in file order or by a column map, the form's
// choice of which source column fills which cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/common/CsvRowImport.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

class HProperties;

// The column map: for source column i the target cell targets[i] (-1: not
// used), cellCount target cells, and the one target that may take several
// columns, whose fields are appended after the target cells (-1: none).
struct HCsvColumnMap {
    std::vector<int32_t> targets;
    int32_t cellCount = 0;
    int32_t multipleTarget = -1;

    // From the import form: "CSVA0", "CSVA1" ... (read until one is
    // missing), every integer "CanMultiple" (the first is the multiple
    // target), "MaxCell" or else the number of "CSVA" parameters.
    // HQVException 14010 for a target given to two columns that no
    // "CanMultiple" allows.
    static HCsvColumnMap FromParameters(const HProperties& parameters);
};

class HDraftCSVRow : public HObject, public HVector, public HVectorIterator {
public:
    // Kind 3 answers the value vector; every other kind null.
    void* GetInterface(int kind) override;
    // "Extra" (any case): the fields beyond the column map, joined by ",";
    // empty when there were none.
    const HValue* GetProperty(const char* name) override;

    int32_t GetCount() override { return static_cast<int32_t>(m_cells.size()); }
    // A field of the row: placed by the map when one is set, else appended.
    int Add(const HValue& value) override;
    void RemoveAll() override;
    const HValue* GetAt(int32_t index) override;
    HVectorIterator* GetIterator() override;
    int HasNext() override;
    // The cell at the read position as text, in a result that the next call
    // overwrites; past the end HInvalidArgumentException.
    const HValue* GetNext() override;

    // The map that places the fields of the following rows; null for file
    // order. The row is emptied.
    void SetColumnMap(const HCsvColumnMap* map);
    // Empties the row for the next line: with a map, the cells of the first
    // row, each empty; without, no cells.
    void StartRow();
    // The field in its place (see Add), already converted and normalized.
    void AddField(std::string field);

    const HCsvRow& GetCells() const { return m_cells; }
    // The fields beyond the map; such a row is not what the map describes.
    const std::vector<std::string>& GetExtraCells() const { return m_extra; }
    std::string GetExtraText() const;

private:
    HCsvRow m_cells;
    std::vector<std::string> m_extra;
    const HCsvColumnMap* m_map = nullptr;
    int32_t m_nextColumn = 0;
    int32_t m_taken = 0;       // fields of the row not skipped by a -1 target
    int32_t m_keptCount = -1;  // the first row's cell count, once it is known
    int32_t m_position = 0;
    HValue m_result;
};
