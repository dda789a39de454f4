// The Address service's actions (see PApiAddressService.h). Every card and
// group operation goes through the address application, which checks the
// owner and book rights again; the checks here give the API's own codes
// before anything is read or written. A group is named on the wire by
// "<book id>-<group id>", the personal groups living in the root (book 0).
#include "QV/papi/PApiAddressService.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiAddressParamsFinder.h"
#include "QV/papi/HPApiVersionMap.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiFileAnswer.h"
#include "QV/server/HFileItem.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/address/AddressFields.h"
#include "QVObject/address/AddressGroups.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/address/AddressCards.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/files/HTempFile.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/shell/HServerServices.h"
#include "script/HXmlRpcValue.h"

namespace {

constexpr int32_t kPersonalBook = -1;
constexpr int32_t kAddressWrite = 20;
constexpr int kCardRefused = 15101;
constexpr int kUploadTooLarge = 10602;
constexpr int kNotPersonalBook = 15121;
constexpr int kNotWritable = 15122;
// CanAccessAddressCard's modes.
constexpr int kOwnPrivateCard = 1;
constexpr int kCardOrBook = 3;

HQVSystem& System()
{
    return dynamic_cast<HQVSystem&>(HSystem::GetInstance());
}

const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}

// Before anything reads the store, or it stays read-only for the request.
void OpenForWriting()
{
    System().SetStoreMode("Address", HQVSystem::kWriteMode);
}



HCollection* Collection(HObject* object)
{
    return object ? InterfaceOf<HCollection>(object) : nullptr;
}

uint32_t VersionOf(HObject* object)
{
    return object ? object->GetProperty("Version")->GetDWord() : 0;
}

// The count of the list's items; none throws 19105 naming the parameter.
int32_t CountRequired(HPApiParamsFinder& finder, const char* parameter)
{
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR(parameter, papi::kMissingParameter);
    return count;
}

// Every item of the list as a number; none, or one missing or no number,
// is 19105 naming the list.
std::vector<uint32_t> RequiredIds(HPApiParamsFinder& finder, const char* name)
{
    const int32_t count = CountRequired(finder, name);
    std::vector<uint32_t> ids;
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0;
        if (!finder.GetItemULong(name, i, id))
            PAPI_PARAMETER_ERROR(name, papi::kMissingParameter);
        ids.push_back(id);
    }
    return ids;
}

// The client's id and version of the i-th list element; with asText the
// id is kept as the text it is (group keys).
void ReadVersionItem(HPApiParamsFinder& finder, const char* item, int32_t i, bool asText, HPApiVersionMap& sent)
{
    HValue id;
    if (asText) {
        HBasicString<> text;
        if (!finder.GetItemIdText(item, i, text))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        id.SetString(text.GetText());
    } else {
        uint32_t number = 0;
        if (!finder.GetItemId(item, i, number))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        id.SetInt(static_cast<int32_t>(number));
    }
    uint32_t version = 0;
    if (!finder.GetItemVersion(item, i, version))
        PAPI_PARAMETER_ERROR("version", papi::kMissingParameter);
    sent.Insert(id, version);
}

const HValue* VersionDiff(HPApiCommand& command, const char* item, bool asText, const HPApiVersionMap& stored)
{
    HPApiParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    finder.CountItems(count, nullptr);
    HPApiVersionMap sent;
    for (int32_t i = 1; i <= count; ++i)
        ReadVersionItem(finder, item, i, asText, sent);
    HXmlRpcValue* result = command.NewResult();
    WriteVersionDiff(*result, sent, stored);
    return Answer(result);
}

// The personal book's version: the later of the two card kinds' settings.
uint32_t GetPersonalBookVersion()
{
    uint32_t version = 0;
    for (HObject* settings : {static_cast<HObject*>(GetAddressPersonObject()),
                              static_cast<HObject*>(GetAddressCompanyObject())}) {
        if (settings)
            version = std::max(version, settings->GetProperty("ItemsVersion")->GetDWord());
    }
    return version;
}

void AppendInt(HXmlRpcValue& result, int32_t number)
{
    if (!result.AddIntItem(number))
        HTHROW(HBadAllocException);
}

void AppendGroupKey(HXmlRpcValue& result, uint32_t book, uint32_t group)
{
    auto item = std::make_unique<HXmlRpcValue>();
    if (!item->AddIntMember("bookID", static_cast<int32_t>(book)) ||
        !item->AddIntMember("groupID", static_cast<int32_t>(group)) || !result.AddArrayItem(item.get()))
        HTHROW(HBadAllocException);
    item.release();
}

void RequireBookRead(uint32_t book)
{
    if (!IsAddressBookAllowed(book, kAddressRead, 0))
        HTHROW(HQVException, kCardRefused);
}

void SetCardProperty(HProperties& properties, const char* name, const HBasicString<>& value)
{
    HProperty* slot = properties.Find(name);
    (slot ? slot : properties.Add(name))->GetValue().SetString(value.GetText());
}

// The uploads made from a request's contents. The request's file actions
// move them into place after the commit, so they live as long as the
// process, which ends with the request; one never moved is deleted then.
std::vector<std::unique_ptr<HFileItem>>& MadeUploads()
{
    static std::vector<std::unique_ptr<HFileItem>> uploads;
    return uploads;
}

// The decoded content in a new temporary file, as the upload of the field.
HUploadedFile* AddBase64FileToMultiPart(const HBasicString<>& base64, const char* fileName, const char* contentType,
                                        const char* fieldName)
{
    HByteBuffer bytes;
    if (!Base64Decode(bytes, base64.GetText(), static_cast<uint32_t>(base64.GetLength())))
        PAPI_PARAMETER_ERROR("content", papi::kBadParameter);
    // The installation's limit for an uploaded file holds as for a page's
    // upload, before anything is written.
    const int64_t limit = dynamic_cast<HServer&>(*GetServer()).GetSettings().uploadMaxFileBytes;
    if (limit != 0 && static_cast<int64_t>(bytes.length) > limit)
        HTHROW(HServerException, kUploadTooLarge);
    const char* folder = System().GetTempDirectory();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    HTempFile file;
    HFileException error;
    if (!file.Open(folder, HFile::TypeBinary, &error))
        throw error;
    if (bytes.length)
        file.Write(bytes.data, static_cast<int32_t>(bytes.length));
    const std::string path = file.GetFilePath().GetText();
    file.Close();
    auto upload = std::make_unique<HFileItem>();
    upload->SetName(fieldName);
    upload->GetValue().SetString(fileName);
    if (!upload->SetFile(contentType, path.c_str()))
        HTHROW(HServerException, 10302);
    MadeUploads().push_back(std::move(upload));
    return MadeUploads().back().get();
}

// The content of the item's file element of that id, as the field's upload;
// none when the id is not a plain token or the element is missing.
void ReadCardFile(HPApiAddressParamsFinder& finder, const char* item, int32_t i, const char* id, const char* name,
                  const char* type, const char* field, std::vector<HUploadedFile*>& uploads)
{
    if (!HPApiAddressParamsFinder::IsFileToken(id))
        PAPI_PARAMETER_ERROR("file_id", papi::kBadParameter);
    HBasicString<> content;
    if (finder.GetFileContent(item, i, id, content))
        uploads.push_back(AddBase64FileToMultiPart(content, name, type, field));
}

// The card's fields from the i-th item into a new or (card id not 0) an
// existing private card of the caller; the card id, 0 when the change
// reported failure.
uint32_t ReadAddressCard(HPApiAddressParamsFinder& finder, const char* item, int32_t i, uint32_t cardID)
{
    static const struct {
        const char* element;
        int part;  // 0: the element's own text
        const char* property;
    } kFields[] = {
        {"personal_name", 1, "LastName"},    {"personal_name", 2, "FirstName"},
        {"personal_reading", 1, "LastYomi"}, {"personal_reading", 2, "FirstYomi"},
        {"post", 0, "Post"},                 {"personal_tel", 0, "Tel"},
        {"email", 0, "Mail"},                {"description", 0, "Memo"},
    };
    HProperties properties;
    for (const auto& field : kFields) {
        HBasicString<> text;
        if (field.part == 0)
            finder.GetCardElementText(item, i, field.element, text);
        else
            finder.GetCardElementPart(item, i, field.element, field.part, text);
        SetCardProperty(properties, field.property, text);
    }
    std::vector<HUploadedFile*> uploads;
    HBasicString<> name, fileID, type;
    finder.GetCardImageAttr(item, i, "name", name);
    finder.GetCardImageAttr(item, i, "file_id", fileID);
    finder.GetCardImageAttr(item, i, "mime_type", type);
    if (!name.IsEmpty() && !fileID.IsEmpty() && !type.IsEmpty())
        ReadCardFile(finder, item, i, fileID.GetText(), name.GetText(), type.GetText(), "Image", uploads);
    properties.Add("Private")->GetValue().SetInt(1);
    HCollection* items = Collection(GetAddressItemList(1));
    for (HIterator* it = items ? items->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* definition = it->GetNext();
        if (!definition)
            continue;
        const std::string code = std::to_string(definition->GetID());
        if (IsAddressFileItem(definition)) {
            HBasicString<> fileName, fileType;
            finder.GetCardCustomFileAttr(item, i, definition->GetID(), "name", fileName);
            finder.GetCardCustomFileAttr(item, i, definition->GetID(), "mime_type", fileType);
            if (!fileName.IsEmpty() && !fileType.IsEmpty())
                ReadCardFile(finder, item, i, code.c_str(), fileName.GetText(), fileType.GetText(), code.c_str(),
                             uploads);
            continue;
        }
        HBasicString<> text;
        finder.GetCardCustomText(item, i, definition->GetID(), text);
        SetCardProperty(properties, code.c_str(), text);
    }
    if (cardID != 0)
        return ModifyAddressPerson(cardID, properties, uploads) ? cardID : 0;
    return AddAddressPerson(0, properties, 0, true, uploads);
}

// The group's members become the listed cards the caller may read; a
// card of type "shared" is not taken into a group of a real book.
void SetMyAddressGroupCards(HPApiAddressParamsFinder& finder, int32_t i, uint32_t book, uint32_t group)
{
    HObject* groupObject = GetAddressGroup(book, group);
    std::vector<uint32_t> wanted;
    const int32_t count = finder.CountGroupCards(i);
    for (int32_t j = 1; j <= count; ++j) {
        HBasicString<> keyText, type;
        uint32_t key = 0;
        if (!finder.GetGroupCardAttrText(i, j, "key", keyText) || !ParseParamULong(keyText.GetText(), key))
            PAPI_PARAMETER_ERROR("key", papi::kMissingParameter);
        if (!finder.GetGroupCardAttrText(i, j, "type", type))
            PAPI_PARAMETER_ERROR("type", papi::kMissingParameter);
        if (book != 0 && StrICmp(type.GetText(), "shared") == 0)
            continue;
        if (!CanAccessAddressCard(key, kAddressRead, 0, kCardOrBook))
            HTHROW(HQVException, kCardRefused);
        wanted.push_back(key);
    }
    std::vector<uint32_t> leaving;
    HCollection* members = Collection(InterfaceOf<HTarget>(groupObject)->GetRelation("PersonIndex"));
    for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* member = it->GetNext();
        if (!member)
            continue;
        bool kept = false;
        for (auto at = wanted.begin(); at != wanted.end(); ++at) {
            if (*at == member->GetID()) {
                wanted.erase(at);
                kept = true;
                break;
            }
        }
        if (!kept)
            leaving.push_back(member->GetID());
    }
    for (uint32_t id : wanted)
        SetAddressPersonGroup(id, group);
    for (uint32_t id : leaving)
        SetAddressPersonGroup(id, 0);
}

// The group key of the i-th "my_address_group"; the book must be readable
// and the group the caller's.
void ReadGroupKey(HPApiAddressParamsFinder& finder, int32_t i, uint32_t& book, uint32_t& group)
{
    if (!finder.GetMyAddressGroupKey(i, book, group))
        PAPI_PARAMETER_ERROR("my_address_group", papi::kMissingParameter);
    RequireBookRead(book);
    GetAddressGroup(book, group);
}

// Each "my_address_group" item's group, found by its key in a readable
// book, changed; the answer lists the keys.
template <class Change>
const HValue* ChangeMyAddressGroups(HPApiCommand& command, Change change)
{
    OpenForWriting();
    RequireAddressLogin();
    HPApiAddressParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = CountRequired(finder, "my_address_group");
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t book = 0, group = 0;
        ReadGroupKey(finder, i, book, group);
        change(finder, i, book, group);
        AppendGroupKey(*result, book, group);
    }
    return Answer(result);
}

}  // namespace

const HValue* AddressGetPersonalBookVersions(HPApiCommand& command)
{
    RequireAddressLogin();
    HPApiVersionMap stored;
    stored.Insert(HValue().SetInt(kPersonalBook), GetPersonalBookVersion());
    return VersionDiff(command, "book_item", false, stored);
}

const HValue* AddressGetPersonalBooksById(HPApiCommand& command)
{
    RequireAddressLogin();
    HPApiParamsFinder finder(command.GetDocument());
    const int32_t count = CountRequired(finder, "book_id");
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        int32_t id = 0;
        if (!finder.GetItemLong("book_id", i, id))
            PAPI_PARAMETER_ERROR("book_id", papi::kMissingParameter);
        if (id != kPersonalBook)
            HTHROW(HQVException, kNotPersonalBook);
        AppendInt(*result, kPersonalBook);
    }
    return Answer(result);
}

const HValue* AddressGetPersonalCardVersions(HPApiCommand& command)
{
    const uint32_t user = RequireAddressLogin();
    HPApiVersionMap stored;
    HCollection* cards = Collection(GetAddressPersonCards());
    for (HIterator* it = cards ? cards->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* card = it->GetNext();
        if (card && GetCardBookID(card) == 0 && card->GetProperty("UID")->GetDWord() == user &&
            card->GetProperty("Private")->GetInt() == 1)
            stored.Insert(HValue().SetInt(static_cast<int32_t>(card->GetID())), VersionOf(card));
    }
    return VersionDiff(command, "card_item", false, stored);
}

const HValue* AddressGetPersonalCardsById(HPApiCommand& command)
{
    RequireAddressLogin();
    HPApiParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    for (uint32_t id : RequiredIds(finder, "card_id")) {
        if (!CanAccessAddressCard(id, kAddressRead, 0, kOwnPrivateCard))
            HTHROW(HQVException, kCardRefused);
        AppendInt(*result, static_cast<int32_t>(id));
    }
    return Answer(result);
}

const HValue* AddressGetMyAddressGroupVersions(HPApiCommand& command)
{
    RequireAddressLogin();
    HPApiVersionMap stored;
    HCollection* groups = Collection(GetAddressGroups(0));
    for (HIterator* it = groups ? groups->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* group = it->GetNext();
        if (group)
            stored.Insert(HValue().SetString(("0-" + std::to_string(group->GetID())).c_str()), VersionOf(group));
    }
    return VersionDiff(command, "my_address_group_item", true, stored);
}

const HValue* AddressGetMyAddressGroupsById(HPApiCommand& command)
{
    RequireAddressLogin();
    HPApiAddressParamsFinder finder(command.GetDocument());
    const int32_t count = CountRequired(finder, "my_address_group_id");
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t book = 0, group = 0;
        if (!finder.GetMyAddressGroupId(i, book, group))
            PAPI_PARAMETER_ERROR("my_address_group_id", papi::kMissingParameter);
        RequireBookRead(book);
        GetAddressGroup(book, group);
        AppendGroupKey(*result, book, group);
    }
    return Answer(result);
}

const HValue* AddressAddCards(HPApiCommand& command)
{
    OpenForWriting();
    RequireAddressLogin();
    HPApiAddressParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = CountRequired(finder, "add_card");
    for (int32_t i = 1; i <= count; ++i) {
        int32_t book = 0;
        if (!finder.GetCardAttrLong("add_card", i, "book_id", book))
            PAPI_PARAMETER_ERROR("book_id", papi::kMissingParameter);
        if (book != kPersonalBook)
            HTHROW(HQVException, kNotWritable);
        AppendInt(*result, static_cast<int32_t>(ReadAddressCard(finder, "add_card", i, 0)));
    }
    return Answer(result);
}

const HValue* AddressModifyCards(HPApiCommand& command)
{
    OpenForWriting();
    RequireAddressLogin();
    HPApiAddressParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = CountRequired(finder, "book_id");
    for (int32_t i = 1; i <= count; ++i) {
        int32_t book = 0;
        uint32_t id = 0;
        if (!finder.GetCardAttrLong("modify_card", i, "book_id", book) ||
            !finder.GetCardAttrULong("modify_card", i, "id", id))
            PAPI_PARAMETER_ERROR("book_id", papi::kMissingParameter);
        if (book != kPersonalBook || !CanAccessAddressCard(id, kAddressWrite, 0, kOwnPrivateCard))
            HTHROW(HQVException, kNotWritable);
        AppendInt(*result, static_cast<int32_t>(ReadAddressCard(finder, "modify_card", i, id)));
    }
    return Answer(result);
}

const HValue* AddressRemovePersonalCards(HPApiCommand& command)
{
    OpenForWriting();
    RequireAddressLogin();
    HPApiParamsFinder finder(command.GetDocument());
    const std::vector<uint32_t> ids = RequiredIds(finder, "card_id");
    for (uint32_t id : ids) {
        if (!CanAccessAddressCard(id, kAddressRead, 0, kOwnPrivateCard))
            HTHROW(HQVException, kNotWritable);
    }
    for (uint32_t id : ids)
        DeleteAddressPerson(id);
    return &HValue::GetNullValue();
}

const HValue* AddressAddMyAddressGroups(HPApiCommand& command)
{
    OpenForWriting();
    RequireAddressLogin();
    HPApiAddressParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = CountRequired(finder, "my_address_group");
    for (int32_t i = 1; i <= count; ++i) {
        HBasicString<> name;
        finder.GetMyAddressGroupAttr(i, "name", name);
        AppendGroupKey(*result, 0, AddAddressGroup(0, name.GetText()));
    }
    return Answer(result);
}

const HValue* AddressModifyMyAddressGroup(HPApiCommand& command)
{
    return ChangeMyAddressGroups(command, [](HPApiAddressParamsFinder& finder, int32_t i, uint32_t book,
                                             uint32_t group) {
        HBasicString<> name;
        finder.GetMyAddressGroupAttr(i, "name", name);
        RenameAddressGroup(book, group, name.GetText());
    });
}

const HValue* AddressModifyCardsInMyAddressGroup(HPApiCommand& command)
{
    return ChangeMyAddressGroups(command, &SetMyAddressGroupCards);
}

const HValue* AddressRemoveMyAddressGroups(HPApiCommand& command)
{
    OpenForWriting();
    RequireAddressLogin();
    HPApiAddressParamsFinder finder(command.GetDocument());
    const int32_t count = CountRequired(finder, "my_address_group_id");
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t book = 0, group = 0;
        if (!finder.GetMyAddressGroupId(i, book, group))
            PAPI_PARAMETER_ERROR("my_address_group_id", papi::kMissingParameter);
        RemoveAddressGroup(book, group);
    }
    return &HValue::GetNullValue();
}

const HValue* AddressSearchCards(HPApiCommand& command)
{
    RequireAddressLogin();
    HPApiParamsFinder finder(command.GetDocument());
    int32_t book = 0;
    int caseSensitive = 0;
    HBasicString<> text;
    if (!finder.GetAttrLong("book_id", book))
        PAPI_PARAMETER_ERROR("book_id", papi::kMissingParameter);
    if (!finder.GetAttrBool("case_sensitive", caseSensitive))
        PAPI_PARAMETER_ERROR("case_sensitive", papi::kMissingParameter);
    if (!finder.GetAttrText("text", text))
        PAPI_PARAMETER_ERROR("text", papi::kMissingParameter);
    HXmlRpcValue* result = command.NewResult();
    if (!result->AddIntMember("bookID", book) || !result->AddIntMember("caseSensitive", caseSensitive ? 1 : 0) ||
        !result->AddStringMember("text", text))
        HTHROW(HBadAllocException);
    return Answer(result);
}

const HValue* AddressFileDownload(HPApiCommand& command)
{
    RequireAddressLogin();
    HPApiParamsFinder finder(command.GetDocument());
    HBasicString<> text;
    uint32_t cardID = 0, fileID = 0;
    if (!finder.GetAttrText("file_id", text) || !ParseParamPair(text.GetText(), cardID, fileID))
        PAPI_PARAMETER_ERROR("file_id", papi::kMissingParameter);
    HObject* card = nullptr;
    uint32_t book = 0;
    int readable = 1;
    if (HObject* company = GetAddressCompanyAndBook(cardID, book, readable)) {
        if (readable)
            card = company;
    } else if (CanAccessAddressCard(cardID, kAddressRead, 0, kCardOrBook)) {
        card = FindAddressPersonCard(cardID);
    }
    HCollection* files = card ? Collection(card->GetObject("Files")) : nullptr;
    if (!files || fileID == 0 || !files->GetByID(fileID))
        HTHROW(HQVException, kCardRefused);
    HBasicString<> path;
    path.Format("%s/%s/%lu", System().GetFileDirectory(), "Address", static_cast<unsigned long>(fileID));
    return AnswerFileInBase64(command, path.GetText());
}

const HValue* AddressOpenForWriting(HPApiCommand&)
{
    OpenForWriting();
    return &HValue::GetNullValue();
}
