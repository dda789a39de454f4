// Row formats of views (see HDBRowConditionFormats.h).
#include "QVObject/db/formats/HDBRowConditionFormats.h"

#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/views/DBViewCellFormats.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kWrongClass = 502;

// Gives an empty text for a missing object as well as for a property without text, so the copying
// code can pass a "Font" or "Style" value on without a null test of its own.
const char* TextOf(HObject* object, const char* name)
{
    const char* text = object ? object->GetProperty(name)->GetText() : nullptr;
    return text ? text : "";
}

int32_t IntOf(HObject* object, const char* name)
{
    return object ? object->GetProperty(name)->GetInt() : 0;
}

} // namespace

HDBRowConditionFormat::HDBRowConditionFormat(HDatabase* store) : HTarget(store) {}

HDBRowConditionFormat::~HDBRowConditionFormat() = default;

// CheckAlive is worked out on each read and not stored. A dead query answers with the shared null
// value, not with a false one, so a reader sees the same as for an absent property.
const HValue* HDBRowConditionFormat::GetProperty(const char* name)
{
    if (name && StrICmp(name, "CheckAlive") == 0)
        return CheckAlive() ? &GetTrueValue() : &HValue::GetNullValue();
    return HTarget::GetProperty(name);
}

bool HDBRowConditionFormat::CheckAlive()
{
    HDBQuery* query = GetQuery();
    return !query || query->CheckAlive() != 0;
}

HDBQuery* HDBRowConditionFormat::GetQuery()
{
    return FindChildOfClass<HDBQuery>(this, "Query");
}

// The right is tested before anything is made, so a refused call leaves the old query in place. A
// failed creation and a failed store both end in 502, and the result is therefore never null.
HDBQuery* HDBRowConditionFormat::NewQuery()
{
    RequireDesignRightOf(this);
    auto* query = dynamic_cast<HDBQuery*>(CreateObjectByClassName(HDBQuery::kClassName, this));
    if (!query || !SetObject("Query", query))
        HTHROW(HServerException, kWrongClass);
    return query;
}

// The design right is needed on the target, not on the source. Font, Style and Query are written
// only when the source has them; otherwise the target keeps what it already holds, which for a
// newly made format is nothing.
void HDBRowConditionFormat::CopyTo(HDBRowConditionFormat& other)
{
    RequireDesignRightOf(&other);
    // Onto itself: a new query would free the one it copies from.
    if (&other == this)
        return;
    other.SetProperty("Name", *HTarget::GetProperty("Name"));
    bool changed = false;
    SetOrRemoveChildProperty(&other, nullptr, nullptr, "BgColor", TextOf(this, "BgColor"), changed);
    if (HObject* font = HTarget::GetObject("Font"))
        SetViewFont(&other, IntOf(font, "Size"), TextOf(font, "Color"));
    if (HObject* style = HTarget::GetObject("Style"))
        SetViewStyle(&other, IntOf(style, "Bold"), IntOf(style, "Italic"), IntOf(style, "Underline"));
    if (HDBQuery* query = GetQuery())
        query->CopyTo(*other.NewQuery());
}

void HDBRowConditionFormat::BuildCondition(uint32_t did)
{
    // Set before the query is looked up, so a format without a query, or one whose build gives no
    // condition, is not built again for each further record.
    m_built = true;
    HDBQuery* query = GetQuery();
    if (!query)
        return;
    auto factory = std::make_unique<HDBSearchConditionFactory>();
    // Fields the user may not read take no part, so that a row's colour
    // tells nothing of them.
    m_condition = factory->CreateFromSearchDraft(did, query, true, 0);
    // m_condition points into the tree the factory owns, so the factory has to live as long as the
    // condition is used. Moving the pointer leaves the factory itself where it is, and the tree
    // stays valid.
    m_factory = std::move(factory);
}

bool HDBRowConditionFormat::Match(HObject* record)
{
    // The first record decides the database the condition is built for, and later records are
    // tested against that same condition. One object should therefore serve the records of a
    // single database.
    if (!m_built)
        BuildCondition(GetDatabaseIDOf(record));
    return m_condition && m_condition->Match(record) != 0;
}

HDBRowConditionFormat* HDBRowConditionFormats::NewRowConditionFormat()
{
    RequireDesignRightOf(this);
    auto* format =
        dynamic_cast<HDBRowConditionFormat*>(CreateObjectByClassName(HDBRowConditionFormat::kClassName, this));
    // The new format goes to the end, so it has the lowest precedence where the first match wins.
    if (!format || !AddTail(format))
        HTHROW(HServerException, kWrongClass);
    return format;
}

HDBRowConditionFormat* HDBRowConditionFormats::GetRowConditionFormat(uint32_t id)
{
    HObject* member = id != 0 ? GetByID(id) : nullptr;
    auto* stored = InterfaceOf<HPersist>(member);
    // The class name is compared before the cast, so a member that reports another class name is
    // refused even if it derives from the row format.
    if (!stored || StrICmp(stored->ClassName(), HDBRowConditionFormat::kClassName) != 0)
        return nullptr;
    return dynamic_cast<HDBRowConditionFormat*>(member);
}

void HDBRowConditionFormats::AppendCopiesTo(HDBRowConditionFormats& other)
{
    // Appending to itself would lengthen the list while it is being walked.
    if (&other == this)
        return;
    EveryCollectionMember(this, [&](HObject* member) {
        auto* source = dynamic_cast<HDBRowConditionFormat*>(member);
        if (source)
            source->CopyTo(*other.NewRowConditionFormat());
    });
}

HDBRowConditionFormats* GetOrCreateRowConditionFormats(HObject* view)
{
    if (HDBRowConditionFormats* rows = FindChildOfClass<HDBRowConditionFormats>(view, "RowConditionFormats"))
        return rows;
    // Reached only when the list has to be made: reading an existing one needs no design right,
    // creating it does.
    RequireDesignRightOf(view);
    return GetOrCreateListChild<HDBRowConditionFormats>(view, "RowConditionFormats");
}

HDBRowConditionFormats* GetRowConditionFormatsByDID(uint32_t did, uint32_t viewID)
{
    HDBViews* views = FindViews(GetDatabaseInner(did, 0));
    HDBView* view = views ? views->GetView(viewID) : nullptr;
    if (!view)
        HTHROW(HServerException, kNotFound);
    return GetOrCreateRowConditionFormats(view);
}

HDBRowConditionFormats* FindRowConditionFormats(uint32_t did, uint32_t viewID)
{
    HDBView* view = FindViewByDID(did, viewID);
    return view ? view->GetRowConditionFormats() : nullptr;
}
