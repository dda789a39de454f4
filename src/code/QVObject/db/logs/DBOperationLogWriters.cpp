// The operation log's writers (see DBOperationLogWriters.h).
#include "QVObject/db/logs/DBOperationLogWriters.h"

#include <cctype>

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Builds the detail texts of the operation log, one writer class per kind of operation. The
// GetDetails methods string together parts made from the ids and texts set on the writer before.
// Names of fields, views, sorts, feeds and copiers are looked up when the text is built, so an
// object deleted by then loses its part or gets a substitute. Record copying differs in that its
// Write can run the common Write twice, once for each database concerned.
bool IsDigitKey(const std::string& key)
{
    if (key.empty())
        return false;
    // The cast is needed because isdigit is undefined for negative values, which bytes of UTF-8
    // text can be where char is signed.
    for (char c : key)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

// The switch is looked up by m_key at each call, so a changed setting counts without a new writer.
bool HDBSwitchedLogWriter::IsDisabled() const { return !IsLibraryLogEnabled(GetApp(), m_key); }

std::string HDBSearchLogWriter::SearchDetails() const
{
    // The query comes before the search text. Only the query is left out here when unset; the text
    // is always passed on to its formatter.
    std::string details;
    if (m_queryID)
        JoinLogDetail(details, FormatQueryDetail(m_queryID));
    JoinLogDetail(details, FormatSimpleSearchDetail(m_searchText));
    return details;
}

std::string HDBRecordFormLogWriter::GetDetails() const
{
    std::string details = FormatRecordIdDetail(m_number);
    if (!m_formViewID)
        return details;
    // The two forms differ only in how the view is attached: through JoinLogDetail or with a plain
    // comma.
    if (m_joined)
        JoinLogDetail(details, FormatViewDetail(m_formViewID));
    else
        details += "," + FormatViewDetail(m_formViewID);
    return details;
}

std::string HDBDeleteAllLogWriter::GetDetails() const
{
    // Either or: with a query set, the search text does not appear in the line.
    return m_queryID ? FormatQueryDetail(m_queryID) : FormatSimpleSearchDetail(m_searchText);
}

std::string HDBReplaceLogWriter::FormatFieldDetail() const
{
    // Field id 0 stands for a replacement in all fields and has its own text; an id whose field is
    // gone gives an empty part.
    if (!m_fieldID)
        return "項目=すべての項目";
    auto* fields = InterfaceOf<HCollection>(Inner()->GetObject("Fields"));
    if (!fields || !fields->GetByID(m_fieldID))
        return "";
    return "項目=" + MemberName("Fields", m_fieldID);
}

std::string HDBReplaceLogWriter::GetDetails() const
{
    std::string details = FormatFieldDetail();
    // In change mode the field is set whatever it held, so a text before is left out even when one
    // was given.
    if (!m_change && !m_before.empty())
        JoinLogDetail(details, FormatBeforeDetail());
    if (!m_after.empty())
        JoinLogDetail(details, FormatAfterDetail());
    JoinLogDetail(details, SearchDetails());
    return details;
}

std::string HDBRecordCommentLogWriter::GetDetails() const
{
    std::string details = FormatRecordIdDetail(m_number);
    if (m_commentNumber)
        details += "," + FormatCommentNumberDetail(m_commentNumber);
    return details;
}

std::string HDBFileDownloadLogWriter::GetDetails() const
{
    std::string details = FormatRecordIdDetail(m_number);
    JoinLogDetail(details, FormatFieldIdDetail(m_fieldID));
    if (m_commentNumber)
        JoinLogDetail(details, FormatCommentNumberDetail(m_commentNumber));
    JoinLogDetail(details, FormatFileNameDetail(m_fileName));
    return details;
}

HObject* HDBRecordListLogWriter::GetView() const
{
    auto* views = m_viewID ? InterfaceOf<HCollection>(Inner()->GetObject("Views")) : nullptr;
    return views ? views->GetByID(m_viewID) : nullptr;
}

std::string HDBRecordListLogWriter::FormatListViewDetail() const
{
    const std::string name = MemberName("Views", m_viewID);
    // A view id that no longer exists is shown with the text for all. View id 0 does not get here
    // from GetDetails, which then leaves the part out.
    return "ビュー=" + (GetView() ? name : GetAllText());
}

std::string HDBRecordListLogWriter::FormatSortDetail() const
{
    HObject* view = GetView();
    // Without an existing view no sort is logged, whatever the key says.
    if (!view || view->GetProperty("Type")->GetInt() == 2)
        return "";
    const std::string direction = m_ascending ? "昇順" : "降順";
    // A key that is not all digits is a built-in sort: "m" or "M" gives "更新日時", anything else, the
    // empty key included, "レコード番号". Key "m" ascending thus gives "ソート=更新日時/昇順".
    if (!IsDigitKey(m_sortKey))
        return std::string("ソート=") + (StrICmp(m_sortKey.c_str(), "m") == 0 ? "更新日時" : "レコード番号") + "/" +
               direction;
    const auto id = static_cast<uint32_t>(std::strtoul(m_sortKey.c_str(), nullptr, 10));
    auto* fields = InterfaceOf<HCollection>(Inner()->GetObject("Fields"));
    // Fields are tried before sort definitions, so a field wins if both have the id. Key "12" with
    // a field 12 gives its name and the direction; a sort definition 12 is logged by name alone.
    // Key "0" matches neither and gives an empty part.
    if (fields && id && fields->GetByID(id))
        return "ソート=" + MemberName("Fields", id) + "/" + direction;
    auto* sorts = InterfaceOf<HCollection>(Inner()->GetObject("Sorts"));
    if (sorts && id && sorts->GetByID(id))
        return "ソート=" + MemberName("Sorts", id);
    return "";
}

std::string HDBRecordListLogWriter::GetDetails() const
{
    std::string details;
    if (m_viewID)
        JoinLogDetail(details, FormatListViewDetail());
    JoinLogDetail(details, SearchDetails());
    JoinLogDetail(details, FormatSortDetail());
    return details;
}

std::string HDBTotalingLogWriter::GetDetails() const
{
    std::string details = FormatTotalingDetail(m_id);
    // Unlike SearchDetails, this asks for the query part even when the query id is 0.
    JoinLogDetail(details, FormatQueryDetail(m_queryID));
    JoinLogDetail(details, FormatSimpleSearchDetail(m_searchText));
    return details;
}

void HDBRecordCopyLogWriter::SetCopier(uint32_t copierID)
{
    m_copierID = copierID;
    auto* copiers = copierID ? InterfaceOf<HCollection>(GetDatabaseInner(m_did, 0)->GetObject("RecordCopiers")) : nullptr;
    // The copier's "DID" is the database copied to; Write makes its second line only when this is
    // not 0.
    if (HObject* copier = copiers ? copiers->GetByID(copierID) : nullptr)
        m_destination = copier->GetProperty("DID")->GetDWord();
}

std::string HDBRecordCopyLogWriter::FormatCopierDetail() const
{
    // Looked up through m_did, the database copied from, and not through Inner() as fields, views
    // and feeds are.
    auto* copiers =
        m_copierID ? InterfaceOf<HCollection>(GetDatabaseInner(m_did, 0)->GetObject("RecordCopiers")) : nullptr;
    HObject* copier = copiers ? copiers->GetByID(m_copierID) : nullptr;
    if (!copier)
        return "";
    const HValue* name = copier->GetProperty("Name");
    const char* text = name->IsEmpty() ? nullptr : name->GetString();
    // A copier without a name still gets its label with nothing after it; only a missing copier
    // gives an empty part.
    return std::string("データコピー=") + (text ? text : "");
}

std::string HDBRecordCopyLogWriter::FormatSourceAppDetail() const
{
    HObject* database = GetDatabase(m_did);
    const HValue* name = database ? database->GetProperty("Name") : nullptr;
    const char* text = name && !name->IsEmpty() ? name->GetString() : nullptr;
    return std::string("コピー元アプリ=") + (text ? text : "");
}

std::string HDBRecordCopyLogWriter::GetRunDetails() const
{
    std::string details = FormatCopierDetail();
    JoinLogDetail(details, SearchDetails());
    return details;
}

std::string HDBRecordCopyLogWriter::GetAddDetails() const
{
    // No records copied, no details for the line about added records.
    if (!m_count)
        return "";
    return FormatSourceAppDetail() + "," + FormatCopierDetail() + "," + FormatRecordCountDetail(m_count);
}

int HDBRecordCopyLogWriter::Write()
{
    // m_second tells the two passes over the same writer apart, so it must be false for the first
    // and set only around the second. If the first pass returns 0, the second is not tried;
    // without a destination the result is 1, otherwise that of the second pass.
    m_second = false;
    if (HDBLibraryLogWriter::Write() == 0)
        return 0;
    if (!m_destination)
        return 1;
    m_second = true;
    const int written = HDBLibraryLogWriter::Write();
    m_second = false;
    return written;
}

std::string HDBExportRSSLogWriter::GetDetails() const
{
    auto* feeds = m_feedID ? InterfaceOf<HCollection>(Inner()->GetObject("Feeds")) : nullptr;
    if (!feeds || !feeds->GetByID(m_feedID))
        return "";
    return "RSS=" + MemberName("Feeds", m_feedID);
}

std::string HDBExportFileLogWriter::GetDetails() const { return SearchDetails(); }

std::string HDBExportTotalingLogWriter::GetDetails() const
{
    std::string details = FormatTotalingDetail(m_id);
    // The class name in the call matters: a plain GetDetails() would call this method again
    // without end. The test for empty avoids a trailing comma.
    const std::string search = HDBExportFileLogWriter::GetDetails();
    if (!search.empty())
        details += "," + search;
    return details;
}
