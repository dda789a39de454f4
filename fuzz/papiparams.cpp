// Every service's parameter readers over any SOAP body: none crashes, a
// reader that finds nothing leaves its output as it was (the two Mail
// readers that say so set 0 instead), counts are never negative, and a
// decision of a "handle" item is one of the five.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QV/papi/HPApiAddressParamsFinder.h"
#include "QV/papi/HPApiBaseParamsFinder.h"
#include "QV/papi/HPApiMailParamsFinder.h"
#include "QV/papi/HPApiMemoParamsFinder.h"
#include "QV/papi/HPApiNotificationParamsFinder.h"
#include "QV/papi/HPApiStarParamsFinder.h"
#include "QV/papi/HPApiToDoParamsFinder.h"
#include "QV/papi/HPApiWorkflowParamsFinder.h"
#include "QV/papi/PApiEnvelope.h"
#include "TXTools/process/HException.h"
#include "script/HXPathDocument.h"

namespace {

// The value an output holds before a read. For numbers it is 7, so that a reader which wrongly
// clears its output can be told from one that leaves it alone.
template <class T>
T Initial()
{
    // The branch has to be chosen at compile time: the one not taken is dropped, so a text type
    // need not be constructible from 7, nor a number from a text.
    if constexpr (std::is_same_v<T, HBasicString<>>)
        return HBasicString<>("unchanged");
    else
        return T(7);
}

// Texts are compared by content through Text, other types by their own ==.
template <class T>
bool Same(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, HBasicString<>>)
        return Text(a) == Text(b);
    else
        return a == b;
}

// read(out) answers nonzero when it found the parameter; when it did not,
// out is what it was, or 0 for the readers that clear it.
template <class T, class Read>
void Check(Read read, bool clears = false)
{
    // A fresh output for every call keeps the readers independent: a value found by one cannot
    // make the next one's check fail.
    T out = Initial<T>();
    if (read(out))
        return;
    // This is a run-time choice, so T(0) has to compile for text types too, though the calls that
    // pass true are both for uint32_t.
    if (clears)
        FUZZ_CHECK(Same(out, T(0)));
    else
        FUZZ_CHECK(Same(out, Initial<T>()));
}

using Str = HBasicString<>;

// The index i is a position from 1 to 3 chosen by the input. The item it asks for need not exist,
// so the body decides whether a reader takes its found or its not-found path.
void ReadWorkflow(HXPathDocument& document, int32_t i)
{
    HPApiWorkflowParamsFinder f(&document);
    Check<uint32_t>([&](uint32_t& o) { return f.GetApplicationId(i, o); });
    Check<uint32_t>([&](uint32_t& o) { return f.GetApplicationItemId(i, o); });
    Check<uint32_t>([&](uint32_t& o) { return f.GetApplicationItemVersion(i, o); });
    Check<uint32_t>([&](uint32_t& o) { return f.GetHandleApplicationId(i, o); });
    Check<Str>([&](Str& o) { return f.GetHandleComment(i, o); });
    // A file is named by two numbers that belong together. A body that gives the request and lacks
    // the file must leave both at 7, not a new request beside an old file.
    uint32_t request = 7, file = 7;
    if (!f.GetFileId(request, file))
        FUZZ_CHECK(request == 7 && file == 7);
    // The comparison is made on the number behind the enumerator: 0 to 4 pass after a find, and
    // without one the starting value must still be there.
    HPApiWorkflowOperation operation = HPApiWorkflowOperation::SentBack;
    if (f.GetHandleOperation(i, operation))
        FUZZ_CHECK(static_cast<int>(operation) >= 0 && static_cast<int>(operation) <= 4);
    else
        FUZZ_CHECK(operation == HPApiWorkflowOperation::SentBack);
    for (bool start : {true, false}) {
        // A date may be absent, readable or broken, so a normal return and a throw with 19106 both
        // pass. An exception of another type is not caught here and ends the run as a crash.
        try {
            HDateTime when{};
            start ? f.GetStart(when) : f.GetEnd(when);
        } catch (const HQVException& e) {
            FUZZ_CHECK(e.GetCode() == 19106);
        }
    }
}

// The add and modify requests go through the same readers, with the item's element name as the
// only difference between the two rounds.
void ReadAddress(HXPathDocument& document, int32_t i, const std::string& name)
{
    HPApiAddressParamsFinder f(&document);
    for (const char* item : {"add_card", "modify_card"}) {
        Check<Str>([&](Str& o) { return f.GetCardElementText(item, i, "name", o); });
        // The one index serves as card and as part: i = 2 asks for the second address part of the
        // second card. The later calls that pass i twice work the same way.
        Check<Str>([&](Str& o) { return f.GetCardElementPart(item, i, "address", i, o); });
        Check<Str>([&](Str& o) { return f.GetCardCustomText(item, i, 3, o); });
        Check<int32_t>([&](int32_t& o) { return f.GetCardAttrLong(item, i, "version", o); });
        Check<uint32_t>([&](uint32_t& o) { return f.GetCardAttrULong(item, i, "id", o); });
        Check<Str>([&](Str& o) { return f.GetCardImageAttr(item, i, "file_id", o); });
        Check<Str>([&](Str& o) { return f.GetCardCustomFileAttr(item, i, 3, "name", o); });
        // The service passes only file tokens; anything else it refuses.
        if (HPApiAddressParamsFinder::IsFileToken(name.c_str()))
            Check<Str>([&](Str& o) { return f.GetFileContent(item, i, name.c_str(), o); });
    }
    Check<Str>([&](Str& o) { return f.GetMyAddressGroupAttr(i, "name", o); });
    uint32_t book = 7, group = 7;
    if (!f.GetMyAddressGroupKey(i, book, group))
        FUZZ_CHECK(book == 7 && group == 7);
    if (!f.GetMyAddressGroupId(i, book, group))
        FUZZ_CHECK(book == 7 && group == 7);
    FUZZ_CHECK(f.CountGroupCards(i) >= 0);
    Check<Str>([&](Str& o) { return f.GetGroupCardAttrText(i, i, "id", o); });
}

// Six finders read the one parsed document. Whichever service a body resembles, the readers of the
// others are run on it too and mostly have to cope with finding nothing.
void ReadOthers(HXPathDocument& document, int32_t i, const std::string& name)
{
    HPApiToDoParamsFinder todo(&document);
    Check<Str>([&](Str& o) { return todo.GetToDoText("todo_item", i, "title", o); });
    Check<Str>([&](Str& o) { return todo.GetCategoryFilter(i, o); });
    Check<Str>([&](Str& o) { return todo.GetCategoryName(i, o); });

    HPApiStarParamsFinder star(&document);
    Check<Str>([&](Str& o) { return star.GetStarItemModuleId(i, o); });
    Check<Str>([&](Str& o) { return star.GetStarItemItem(i, o); });

    HPApiNotificationParamsFinder notification(&document);
    Check<Str>([&](Str& o) { return notification.GetIdModuleId(i, o); });
    Check<Str>([&](Str& o) { return notification.GetIdItem(i, o); });
    Check<Str>([&](Str& o) { return notification.GetVersionItemModuleId(i, o); });
    Check<Str>([&](Str& o) { return notification.GetVersionItemItem(i, o); });
    Check<uint32_t>([&](uint32_t& o) { return notification.GetVersionItemVersion(i, o); });

    HPApiMemoParamsFinder memo(&document);
    Check<Str>([&](Str& o) { return memo.GetItemAttr("modify_memo", i, "id", o); });
    Check<Str>([&](Str& o) { return memo.GetMemoAttr("modify_memo", i, "title", o); });
    Check<uint32_t>([&](uint32_t& o) { return memo.GetMemoULong("modify_memo", i, "version", o); });
    // The count does not limit the reads that follow: file i is asked for even when there are
    // fewer files, and must then be reported as not found.
    FUZZ_CHECK(memo.CountMemoFiles("modify_memo", i) >= 0);
    Check<Str>([&](Str& o) { return memo.GetMemoFileAttr("add_memo", i, i, "id", o); });
    Check<Str>([&](Str& o) { return memo.GetFileContent("add_memo", i, name.c_str(), o); });
    // The fixed "1" tries a plain number in every run, whatever name the input brought.
    Check<Str>([&](Str& o) { return memo.GetFileContent("add_memo", i, "1", o); });
    FUZZ_CHECK(memo.CountRemoveFileIds("modify_memo", i) >= 0);
    Check<uint32_t>([&](uint32_t& o) { return memo.GetRemoveFileId("modify_memo", i, i, o); });

    HPApiBaseParamsFinder base(&document);
    Check<int32_t>([&](int32_t& o) { return base.GetFileId(o); });
    Check<Str>([&](Str& o) { return base.GetLoginName(i, o); });
    Check<uint32_t>([&](uint32_t& o) { return base.GetMyGroupId(i, o); });
    Check<uint32_t>([&](uint32_t& o) { return base.GetOrganizationId(i, o); });
    Check<uint32_t>([&](uint32_t& o) { return base.GetUserId(i, o); });
    // The typed readers every service's finder builds on, by a name the
    // services use and by the input's own.
    for (const char* attribute : {"start", name.c_str()}) {
        Check<int>([&](int& o) { return base.GetAttrBool(attribute, o); });
        Check<int32_t>([&](int32_t& o) { return base.GetAttrLong(attribute, o); });
        Check<uint32_t>([&](uint32_t& o) { return base.GetAttrULong(attribute, o); });
        Check<int32_t>([&](int32_t& o) { return base.GetItemLong(attribute, i, o); });
        Check<uint32_t>([&](uint32_t& o) { return base.GetItemULong(attribute, i, o); });
        Check<uint32_t>([&](uint32_t& o) { return base.GetItemVersion(attribute, i, o); });
        Check<Str>([&](Str& o) { return base.GetItemIdText(attribute, i, o); });
        // GetAttrDate reports an unreadable date by throwing, so it cannot go through Check, which
        // expects an answer. Only the fault code is tested, and a normal return passes.
        try {
            HDate date{};
            base.GetAttrDate(attribute, date);
        } catch (const HQVException& e) {
            FUZZ_CHECK(e.GetCode() == 19106);
        }
    }

    // The Mail readers check their names themselves, so the input's own
    // name goes in beside the service's.
    HPApiMailParamsFinder mail(&document);
    for (const char* item : {"send_mail", name.c_str()}) {
        // The last argument tells Check that this reader sets 0 when it finds nothing.
        // GetMailAttrULong below does the same, while GetFolderAttrULong has to leave its 7 in
        // place.
        Check<uint32_t>([&](uint32_t& o) { return mail.GetItemAttrULong(item, i, "id", o); }, true);
        Check<Str>([&](Str& o) { return mail.GetItemAttrText(item, i, "name", o); });
        Check<int>([&](int& o) { return mail.GetFolderAttrBool(item, i, "trash", o); });
        Check<uint32_t>([&](uint32_t& o) { return mail.GetFolderAttrULong(item, i, "id", o); });
        Check<Str>([&](Str& o) { return mail.GetFolderAttrText(item, i, "name", o); });
        Check<uint32_t>([&](uint32_t& o) { return mail.GetMailAttrULong(item, i, "version", o); }, true);
        Check<Str>([&](Str& o) { return mail.GetMailAttrText(item, i, "subject", o); });
        FUZZ_CHECK(mail.CountMailFiles(item, i) >= 0);
        Check<Str>([&](Str& o) { return mail.GetMailFileAttrText(item, i, i, "name", o); });
        // The input's name is the file name here, and in the second round it is the item name as
        // well.
        Check<Str>([&](Str& o) { return mail.GetFileContent(item, i, name.c_str(), o); });
        FUZZ_CHECK(mail.CountRemoveFileIds(item, i) >= 0);
        Check<uint32_t>([&](uint32_t& o) { return mail.GetRemoveFileId(item, i, i, o); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The order of the three Take calls decides how the bytes are split into index, name and body.
    // Changing it would give saved inputs another meaning.
    FuzzInput input(data, size);
    // Small positions keep the chance of a hit high: a byte of 4 gives 1 + 4 % 3 = 2, and no byte
    // gives 0 or more than 3.
    const int32_t i = 1 + input.TakeByte() % 3;
    const std::string name = input.TakePart();
    const std::string body = input.TakeRest();
    HXPathDocument document;
    // A refused body ends the run here, so the finders are only tried on a document that was
    // accepted as an envelope.
    if (ParseSoapEnvelope(body.data(), static_cast<int>(body.size()), document) != 0)
        return 0;
    ReadWorkflow(document, i);
    ReadAddress(document, i, name);
    ReadOthers(document, i, name);
    return 0;
}
