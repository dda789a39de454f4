// The command object "Template" (see HDBTemplateCommand.h).
#include "QV/dbcommand/HDBTemplateCommand.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "QV/server/HFileItem.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/templates/DBTemplateArchive.h"
#include "QVObject/db/templates/DBTemplateStoreCheck.h"
#include "QVObject/db/templates/HDBTemplate.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/store/HOdbDatabase.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBadState = 101;
constexpr int kNotConverted = 401;
constexpr int kMissing = 501;
constexpr int kNoInner = 502;
constexpr int kWrongExtension = 13760;
constexpr int kNotExtracted = 13981;
constexpr int kNotAStore = 13987;

enum class StoreKind { kArchive, kStore, kBlockStore };

// A store file either loader accepts: the current store, else the older
// block format (read as the conversion reads it).
bool IsValidStoreFile(const std::string& path)
{
    {
        HSQLiteDatabase store;
        if (store.Open(path.c_str(), 1, nullptr, 0, nullptr)) {
            store.Close(nullptr);
            return true;
        }
    }
    HOdbDatabase block(0x80000, 4096);
    if (block.Open(path.c_str(), 1, nullptr)) {
        block.Close(nullptr);
        return true;
    }
    return false;
}

void RequireValidStore(const std::string& path)
{
    if (!IsValidStoreFile(path))
        HTHROW(HQVException, kNotAStore);
}

StoreKind KindOfUpload(const char* fileName)
{
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    if (dot && StrICmp(dot + 1, "dbmz") == 0)
        return StoreKind::kArchive;
    if (dot && StrICmp(dot + 1, "dbmx") == 0)
        return StoreKind::kStore;
    if (dot && StrICmp(dot + 1, "dbm") == 0)
        return StoreKind::kBlockStore;
    HTHROW(HQVException, kWrongExtension);
}

// The store of an import: the draft path itself, or "data.dbmx" inside it
// when it is a folder (an archive was extracted there).
std::string StoreOfDraft(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(path, error) ? path + "/data.dbmx" : path;
}

// The store rewritten in the current format from a renamed copy, which is
// deleted afterwards; 401 when the conversion fails.
void ConvertToCurrentFormat(const std::string& store, StoreKind kind)
{
    const std::string source = store + (kind == StoreKind::kBlockStore ? ".odb" : ".odbx");
    std::error_code error;
    fs::rename(store, source, error);
    if (error)
        HTHROW(HServerException, kBadState);
    HSQLiteDatabase converter;
    const bool converted = kind == StoreKind::kBlockStore
                               ? converter.ConvertFromOdb(source.c_str(), store.c_str(), nullptr, nullptr)
                               : converter.ConvertFromSQLite(source.c_str(), store.c_str(), nullptr, nullptr);
    if (!converted)
        HTHROW(HServerException, kNotConverted);
    HSQLiteDatabase::RemoveStoreFiles(source.c_str());
}

HDBTemplate* RequireTemplate(HArgs& args)
{
    HDBTemplates* templates = FindTemplates();
    HDBTemplate* found = templates ? templates->GetTemplate(CommandArgID(args, 0)) : nullptr;
    if (!found)
        HTHROW(HServerException, kMissing);
    return found;
}

} // namespace

const HValue* HDBTemplateCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBTemplateCommand> table[] = {
        {"CreateFromLibrary", 0, &HDBTemplateCommand::CreateFromLibrary},
        {"Modify", 0, &HDBTemplateCommand::Modify},
        {"Delete", 0, &HDBTemplateCommand::Delete},
        {"ImportDBM", 0, &HDBTemplateCommand::ImportDBM},
        {"AddDBM", 0, &HDBTemplateCommand::AddDBM},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBTemplateCommand::CreateFromLibrary(HArgs& args)
{
    RequireFormPost();
    const uint32_t did = CommandArgID(args, 0);
    HBasicString<> path;
    GetDatabaseFilePath(path, did);
    RequireValidStore(path.GetText());
    HDBTemplate* made = GetTemplates()->CreateFromDatabase(did, RequestParameterText("Name").c_str(),
                                                           RequestParameterText("Memo").c_str(),
                                                           RequestParameterText("MemoHtml").c_str());
    return CommandInt(static_cast<int32_t>(made->GetID()));
}

const HValue* HDBTemplateCommand::Modify(HArgs& args)
{
    RequireAdministratorID();
    RequireFormPost();
    HDBTemplate* found = RequireTemplate(args);
    HObject* inner = found->GetInner();
    if (!inner)
        HTHROW(HServerException, kNoInner);
    found->SetName(RequestParameterText("Name").c_str());
    found->SetMemo(RequestParameterText("Memo").c_str(), RequestParameterText("MemoHtml").c_str());
    TouchMTime(inner);
    return CommandNull();
}

const HValue* HDBTemplateCommand::Delete(HArgs& args)
{
    RequireAdministratorID();
    RequireFormPost();
    HDBTemplates* templates = FindTemplates();
    if (!templates)
        HTHROW(HServerException, kMissing);
    templates->RemoveTemplate(CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HDBTemplateCommand::ImportDBM(HArgs&)
{
    // Only the administrator adds to the library: nobody else gets an
    // uploaded file converted.
    RequireAdministratorID();
    RequireFormPost();
    HFileItem* upload = GetUploadedFile();
    const StoreKind kind = KindOfUpload(upload->GetFileName());
    const HDBDraftKey key(nullptr);
    HBasicString<> draft;
    if (!key.CreateFolder() || !key.GetFilePath(draft))
        HTHROW(HServerException, kBadState);
    const std::string path = draft.GetText();
    std::string store = path;
    if (kind == StoreKind::kArchive) {
        std::error_code error;
        fs::create_directories(path, error);
        const std::string archive = path + "/data.dbmz";
        if (error || !upload->MoveTo(archive.c_str()))
            HTHROW(HServerException, kBadState);
        if (!ExtractTemplateArchive(archive.c_str(), path.c_str()))
            HTHROW(HQVException, kNotExtracted);
        fs::remove(archive, error);
        fs::remove_all(path + "/Files", error);
        store = path + "/data.dbmx";
    } else if (!upload->MoveTo(path.c_str())) {
        HTHROW(HServerException, kBadState);
    }
    RequireValidStore(store);
    ConvertToCurrentFormat(store, kind);
    return CommandText(key.GetText());
}

const HValue* HDBTemplateCommand::AddDBM(HArgs& args)
{
    RequireAdministratorID();
    RequireFormPost();
    if (CommandArgIsEmpty(args, 0))
        HTHROW(HServerException, kBadState);
    const HBasicString<> text = CommandArgText(args, 0);
    const HDBDraftKey key(text.GetText());
    HBasicString<> path;
    if (!key.GetFilePath(path))
        HTHROW(HServerException, kBadState);
    const std::string store = StoreOfDraft(path.GetText());
    RequireValidStore(store);
    HDBTemplate* added = GetTemplates()->ImportTemplate(store.c_str());
    // The draft copy has served once the template holds its own store.
    GetPendingDatabaseRemovals().storeFiles.emplace_back(store.c_str());
    return CommandInt(static_cast<int32_t>(added->GetID()));
}
