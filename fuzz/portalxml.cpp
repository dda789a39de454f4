// The XML documents of the portal's outside services as a hostile or broken
// service sends them: the weather forecasts, the calendar days and the
// design list, each stored or read into an in-memory store. A reader
// either refuses the document with the system's exception or stores what
// it names: every day message lies under the id its category and date
// give and is filed under its date in its category's calendar, and the
// design ids are those of whole designs. Any document with a document type
// declaration put in front is refused by every reader before anything is
// stored, so no entity or DTD of a document is ever followed.
//
// Input: a byte choosing the reader (weather, calendar days, design list),
// then the document.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "StoreFuzzSystem.h"
#include "QVObject/portal/BizLogic.h"
#include "QVObject/portal/DesignList.h"
#include "QVObject/portal/PortalCalendar.h"
#include "QVObject/portal/RokuyoDays.h"
#include "QVObject/portal/WeatherForecasts.h"
#include "TXTools/process/HException.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"

namespace {

enum Reader { kWeather, kRokuyo, kDesignList, kReaderCount };

std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// Every stored day message: its id from its category and date, filed
// under the date in that category's calendar.
void CheckDayMessages(Reader reader)
{
    const HPortalCalendar calendar = HBizLogic::GetPortalCalendar();
    for (HObject* message : HBizLogic::MembersInKeyOrder(calendar.messages)) {
        const HDate date = *message->GetProperty("Date")->GetDate();
        FUZZ_CHECK(date.IsValid());
        const std::string category = Text(message, "CategoryID");
        char id[96];
        if (reader == kWeather)
            std::snprintf(id, sizeof id, "%s_%d%02d%02d", category.c_str(), date.year, date.month, date.day);
        else
            std::snprintf(id, sizeof id, "Rokuyo%d_%02d%02d", date.year, date.month, date.day);
        FUZZ_CHECK(Text(message, "MessageID") == id);
        HTarget* owner = InterfaceOf<HTarget>(HBizLogic::LookupKey(calendar.categories, category));
        FUZZ_CHECK(owner);
        HMap* days = InterfaceOf<HMap>(owner->GetRelation("Calendar", RELATION_MAP, nullptr));
        FUZZ_CHECK(days);
        HValue key;
        key.SetDate(date);
        FUZZ_CHECK(days->Exists(key, message->GetID()));
    }
}

// True when the reader took the document.
bool Read(Reader reader, const std::string& text, MemoryStore& store)
{
    try {
        if (reader == kWeather)
            HBizLogic::StoreWeather(HBasicString<>(text.c_str()));
        else if (reader == kRokuyo)
            HBizLogic::StoreRokuyo(HBasicString<>(text.c_str()));
        else {
            HObject* ids = store.CreateObject("Items");
            HObject* names = store.CreateObject("Object");
            HDesignLogic::ParseDesignList(HBasicString<>(text.c_str()), ids, names);
            HVector* list = InterfaceOf<HVector>(ids);
            for (int32_t index = 0; index < list->GetCount(); ++index) {
                const std::string id = list->GetAt(index)->GetString();
                FUZZ_CHECK(!id.empty());
                // An empty name reads back as no value.
                const HValue* name = names->GetProperty(id.c_str());
                FUZZ_CHECK(name->GetTag() == HValue::kString || name->IsEmpty());
            }
        }
        return true;
    } catch (const HException&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterBTreeApplicationClasses(), true);
    (void)registered;
    FuzzInput input(data, size);
    const Reader reader = static_cast<Reader>(input.TakeByte() % kReaderCount);
    const std::string document = input.TakeRest();

    {
        MemoryStore store;
        FUZZ_CHECK(store.Create("", 3, nullptr));
        StoreFuzzSystem system(store, "Biz");
        const std::string declared = "<!DOCTYPE event SYSTEM \"http://127.0.0.1:9/x.dtd\" [<!ENTITY e SYSTEM "
                                     "\"file:///etc/passwd\">]>" + document;
        FUZZ_CHECK(!Read(reader, declared, store));
        FUZZ_CHECK(store.GetRoot()->GetObject("Calendar") == nullptr);
    }

    MemoryStore store;
    FUZZ_CHECK(store.Create("", 3, nullptr));
    StoreFuzzSystem system(store, "Biz");
    const bool stored = Read(reader, document, store);
    if (reader == kDesignList)
        return 0;
    if (reader == kWeather)
        FUZZ_CHECK(stored == (store.GetRoot()->GetProperty("TimeStamp")->GetTimeStamp() == 1700000000));
    if (store.GetRoot()->GetObject("Calendar"))
        CheckDayMessages(reader);
    // The same document again changes nothing it already stored.
    if (stored) {
        const size_t count = HBizLogic::MembersInKeyOrder(HBizLogic::GetPortalCalendar().messages).size();
        FUZZ_CHECK(Read(reader, document, store));
        FUZZ_CHECK(HBizLogic::MembersInKeyOrder(HBizLogic::GetPortalCalendar().messages).size() == count);
        CheckDayMessages(reader);
    }
    return 0;
}
