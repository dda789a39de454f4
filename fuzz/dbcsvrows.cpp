// Uploaded CSV files of any bytes read row by row as the database
// application reads them, in a character set and with or without ";NCR"
// chosen by the first byte. Properties: nothing fails; every field is valid
// UTF-8; the row position only moves forward and ends at most at the file's
// size; the script view yields the same rows on each of two passes; and the
// rows written again with every field quoted (quotes doubled, CR LF line
// ends) read back as the same rows in UTF-8, whatever line breaks the
// fields hold.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "QVObject/db/csv/HDBCSVReader.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

const char* const kCharsets[] = {"", "UTF-8", "Shift_JIS", "EUC-JP", "UTF-8;NCR", "Shift_JIS;NCR"};

Rows ReadAll(HDBCSVReader& reader, int64_t size)
{
    Rows rows;
    int64_t position = reader.GetRowPosition();
    while (reader.FetchRow()) {
        FUZZ_CHECK(reader.GetRowPosition() > position);
        FUZZ_CHECK(reader.GetRowPosition() <= size);
        position = reader.GetRowPosition();
        std::vector<std::string> fields;
        for (auto* node = reader.GetHeadPosition(); node; node = node->pNext) {
            FUZZ_CHECK(IsValidUTF8(node->item));
            // A script value ends at a zero character, as every text does.
            fields.emplace_back(node->item.GetText() ? node->item.GetText() : "");
        }
        rows.push_back(fields);
        reader.ReleaseRow();
    }
    return rows;
}

Rows ReadScriptView(HDBCSVRows& view)
{
    Rows rows;
    auto* collection = static_cast<HCollection*>(view.GetInterface(IFACE_COLLECTION));
    for (HIterator* walk = collection->GetIterator(); walk->HasNext();) {
        auto* row = static_cast<HVector*>(walk->GetNext()->GetInterface(IFACE_VECTOR));
        std::vector<std::string> fields;
        for (HVectorIterator* field = row->GetIterator(); field->HasNext();)
            fields.emplace_back(field->GetNext()->GetText());
        rows.push_back(fields);
    }
    return rows;
}

std::string Quoted(const Rows& rows)
{
    std::string out;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            out += i ? ",\"" : "\"";
            for (char c : row[i])
                out += c == '"' ? std::string("\"\"") : std::string(1, c);
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const char* charset = kCharsets[input.TakeByte() % (sizeof kCharsets / sizeof kCharsets[0])];
    const std::string bytes = input.TakeRest();
    const std::string path = ScratchFolder() + "/rows.csv";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    HDBCSVReader reader(path.c_str(), charset);
    const Rows rows = ReadAll(reader, static_cast<int64_t>(bytes.size()));
    reader.Close();

    HDBCSVRows view;
    view.SetFile(path.c_str(), charset);
    FUZZ_CHECK(ReadScriptView(view) == rows);
    FUZZ_CHECK(ReadScriptView(view) == rows);

    // Rows without fields (none are made) and rows of one empty field write
    // as a quoted empty field, which reads back as one empty field.
    const std::string written = Quoted(rows);
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(written.data()), written.size());
    HDBCSVReader again(path.c_str(), "UTF-8");
    FUZZ_CHECK(ReadAll(again, static_cast<int64_t>(written.size())) == rows);
    return 0;
}
