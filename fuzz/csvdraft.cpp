// The CSV draft reader with the import form's column maps: the map either
// refuses a target given twice that no "CanMultiple" allows (and nothing
// else), or every row walks to the end, each cell valid UTF-8 with no CR
// left, each row at least as wide as the map's cells, every mapped cell a
// field of the same record read in file order, and the fields beyond the
// map exactly that record's tail.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Charsets.h"
#include "FuzzSupport.h"
#include "QVObject/common/HDraftCSVFile.h"
#include "TXTools/process/HException.h"
#include "objects/model/HProperties.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Queues nothing: the two calls that return an answer say false, the others do nothing.
class NoActions : public HFileActions {
public:
    void QueueFileMove(const char*, const char*, bool) override {}
    bool QueueFileCopy(const char*, const char*) override { return false; }
    bool QueueUploadSave(HUploadedFile*, const char*) override { return false; }
    void QueueFileRemove(const char*) override {}
};

// The file area is the scratch folder.
class FileAreaSystem : public HGeneralSystem {
public:
    // Registers itself on construction, so the entry function's static instance must exist before
    // a draft reader is set up.
    FileAreaSystem() { SetSystem(this); }
    int IsLoggedIn() override { return 0; }
    HObject* GetLoginUser() override { return nullptr; }
    int32_t GetRequestTime() override { return 0; }
    const char* GetFileDirectory() override { return ScratchFolder().c_str(); }
    HFileActions& GetFileActions() override { return m_actions; }

private:
    NoActions m_actions;
};

// The test's own copy of what it puts into the parameters, so the expected outcome is worked out
// apart from the reader.
struct Map {
    std::vector<int32_t> targets;
    std::set<int32_t> multiple;
    int32_t cells = -1;  // -1: no "MaxCell"
};

// Whether a target is given twice without leave, from the form's rule.
bool GivesATargetTwice(const Map& map)
{
    std::set<int32_t> seen;
    for (const int32_t target : map.targets) {
        // Only -1 may repeat freely; -2 counts like any other target. Targets 3, -1, -1, 3 give
        // true at the second 3, or false if 3 is in multiple.
        if (target != -1 && !seen.insert(target).second && !map.multiple.count(target))
            return true;
    }
    return false;
}

// The reference for the row checks: a second reader without column map or sort setting collects
// each record's cells in the order read.
std::vector<std::vector<std::string>> FileOrderRecords(const std::string& path, const std::string& encoding)
{
    HDraftCSVFile file;
    file.SetEncoding(encoding.c_str());
    FUZZ_CHECK(file.Open(path.c_str(), nullptr));
    std::vector<std::vector<std::string>> records;
    while (file.ReadRow())
        records.push_back(file.GetRow().GetCells());
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FileAreaSystem system;
    FuzzInput input(data, size);
    const uint8_t choice = input.TakeByte();
    std::string encoding = kFuzzCharsets[choice % kFuzzCharsetCount];
    if (choice & 0x80)
        encoding += ";NCR";
    Map map;
    HProperties parameters;
    const int columns = input.TakeByte() % 9;
    for (int i = 0; i < columns; ++i) {
        // Targets run from -2 to 7: a byte of 0 gives -2, 11 gives -1.
        map.targets.push_back(static_cast<int32_t>(input.TakeByte() % 10) - 2);
        parameters.Add(("CSVA" + std::to_string(i)).c_str())->GetValue().SetInt(map.targets.back());
    }
    const uint8_t options = input.TakeByte();
    if (options & 1) {
        // The low bits switch settings on and the high four bits are the width, 0 to 15: 0x31 sets
        // "MaxCell" to 3 and nothing else.
        map.cells = options >> 4;
        parameters.Add("MaxCell")->GetValue().SetInt(map.cells);
    }
    if (options & 2) {
        const int32_t target = static_cast<int32_t>(input.TakeByte() % 8) - 1;
        map.multiple.insert(target);
        parameters.Add("CanMultiple")->GetValue().SetInt(target);
    }
    // Not entered in map.multiple, so the checks below expect this text to allow no target.
    if (options & 4)
        parameters.Add("CanMultiple")->GetValue().SetString("not a number");
    const std::string bytes = input.TakeRest();
    WriteWholeFile(ScratchFolder() + "/in.csv", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    HDraftCSVFile file(&parameters);
    file.SetProperty("FileName", HValue().SetString("in.csv"));
    file.SetProperty("Encoding", HValue().SetString(encoding.c_str()));
    file.SetProperty("Sort", HValue().SetInt(1));
    try {
        // A map is refused here, before any row is read. This catch and the check after it
        // together demand a refusal exactly when a target repeats without leave.
        file.GetIterator();
    } catch (const HQVException& e) {
        FUZZ_CHECK(e.GetCode() == 14010 && GivesATargetTwice(map));
        return 0;
    }
    FUZZ_CHECK(!GivesATargetTwice(map));
    const auto records = FileOrderRecords(ScratchFolder() + "/in.csv", encoding);
    const int32_t cells = map.cells >= 0 ? map.cells : static_cast<int32_t>(map.targets.size());
    // Targets beyond "MaxCell" still count as covered: three targets with "MaxCell" 2 give cells 2
    // and covered 3, so a record of four fields leaves one extra cell.
    const size_t covered = static_cast<size_t>(std::max<int32_t>(cells, static_cast<int32_t>(map.targets.size())));
    size_t index = 0;
    while (file.HasNext()) {
        HDraftCSVRow& row = *static_cast<HDraftCSVRow*>(file.GetNext());
        // Must come before the indexing below; the check after the loop catches the opposite case,
        // too few rows.
        FUZZ_CHECK(index < records.size());
        const std::vector<std::string>& fields = records[index++];
        const HCsvRow& mapped = row.GetCells();
        for (const std::string& cell : mapped) {
            FUZZ_CHECK(IsValidUTF8(cell.data(), static_cast<int>(cell.size())));
            FUZZ_CHECK(cell.find('\r') == std::string::npos);
            // Compares by value, not by column; an empty cell passes whatever the record holds.
            FUZZ_CHECK(cell.empty() || std::find(fields.begin(), fields.end(), cell) != fields.end());
        }
        // Reached with "MaxCell" 0, even when there are targets, or with neither columns nor
        // "MaxCell": the row is then the whole record, with nothing extra.
        if (cells == 0) {
            FUZZ_CHECK(mapped == fields && row.GetExtraCells().empty());
            continue;
        }
        FUZZ_CHECK(mapped.size() >= static_cast<size_t>(cells));
        // The minimum keeps the start within a record shorter than the map, whose tail is then
        // empty.
        const std::vector<std::string> tail(fields.begin() + static_cast<std::ptrdiff_t>(std::min(covered, fields.size())),
                                            fields.end());
        FUZZ_CHECK(row.GetExtraCells() == tail);
        int32_t shown = 0;
        // The bound also stops an iterator that would never end.
        for (HVectorIterator* it = row.GetIterator(); it->HasNext(); it->GetNext())
            FUZZ_CHECK(++shown <= row.GetCount());
    }
    FUZZ_CHECK(index == records.size());
    return 0;
}
