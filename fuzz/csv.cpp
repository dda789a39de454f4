// CSV files in every charset the program reads them in, forwards and
// backwards: every record read moves the reader on, the record count stays
// within the byte count, and each field arrives as valid UTF-8.
#include <cstdint>
#include <string>

#include "Charsets.h"
#include "FuzzSupport.h"
#include "TXTools/formats/HCSVReader.h"
#include "TXTools/files/HFile.h"

namespace {

constexpr uint32_t kReadBinary = HFile::OpenRead | HFile::TypeBinary;

void CheckFields(const HStringList& fields)
{
    for (auto* node = fields.GetHeadPosition(); node; node = node->pNext)
        FUZZ_CHECK(IsValidUTF8(node->item));
}

void ReadBothWays(const std::string& path, const std::string& encoding, int64_t length)
{
    HCSVReader reader;
    FUZZ_CHECK(reader.Open(path.c_str(), kReadBinary));
    reader.SetEncoding(encoding.c_str());
    HStringList fields;
    int64_t records = 0;
    int64_t position = reader.GetPosition();
    while (reader.ReadCSVRecord(&fields)) {
        FUZZ_CHECK(reader.GetPosition() > position);
        position = reader.GetPosition();
        FUZZ_CHECK(++records <= length + 1);
        CheckFields(fields);
    }
    reader.Seek(0, 2);
    records = 0;
    position = reader.GetPosition();
    while (reader.ReadCSVRecordFromIterator(&fields)) {
        FUZZ_CHECK(reader.GetPosition() < position);
        position = reader.GetPosition();
        FUZZ_CHECK(++records <= length + 1);
        CheckFields(fields);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t choice = input.TakeByte();
    std::string encoding = kFuzzCharsets[choice % kFuzzCharsetCount];
    if (choice & 0x80)
        encoding += ";NCR";
    const std::string bytes = input.TakeRest();
    const std::string path = ScratchFolder() + "/in.csv";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ReadBothWays(path, encoding, static_cast<int64_t>(bytes.size()));
    return 0;
}
