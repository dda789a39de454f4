// Totals as JSON (see HDBTotalingTreeJsonViewer.h).
#include "QVObject/db/totals/HDBTotalingTreeJsonViewer.h"

#include <picojson.h>

#include <cstdio>
#include <strings.h>
#include <vector>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/totals/DBGraphOperations.h"
#include "QVObject/db/totals/HDBTotalingTree.h"
#include "QVObject/db/totals/HDBTotalings.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HDateFormat.h"
#include "objects/model/HArgs.h"
#include "script/ScriptOutput.h"
#include "script/TextEncodings.h"

namespace {

constexpr int kBadArgument = 101;
constexpr int kNotFound = 501;
// This is totaling type 4 (Count), compared with GetItemTotalingType; it is not one of the value
// kinds, which tell numbers from date spans.
constexpr int32_t kCountKind = 4;
constexpr const char* kEmptyMark = "(値なし)";

using Type = HDBFieldDefs::Type;
using Json = picojson::value;
using Members = picojson::object;

// Texts enter the document through here. picojson copies string bytes as they are, so a broken
// UTF-8 sequence has to be repaired first or the output would not be valid JSON.
Json Str(const std::string& text)
{
    HBasicString<> repaired(text.c_str(), static_cast<int>(text.size()));
    repaired.RepairUTF8();
    return Json(std::string(repaired.GetText(), static_cast<size_t>(repaired.GetLength())));
}

// Gives an empty string both for an empty value and for a null text pointer, from which a
// std::string must not be built.
std::string TextOf(const HValue& value)
{
    const char* text = value.GetTag() == HValue::kEmpty ? "" : value.GetString();
    return text ? text : "";
}

// The format must hold exactly one conversion for a long; 32 bytes are enough for a 64-bit number
// with its sign.
std::string Number(const char* format, long number)
{
    char text[32];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

std::string Index(long number) { return Number("%ld", number); }

// Replaces a relation field by the field of the related database that its RFID names, so that type
// and format come from the value shown. It follows one step only, hands other fields back
// unchanged, and gives null when the relation cannot be resolved.
HDBField* LookedUp(HDBField* field)
{
    if (!field || field->GetType() != Type::kRelation)
        return field;
    auto* relation = dynamic_cast<HDBFieldRelation*>(field->GetLookupRelation());
    HObject* related = relation ? relation->GetRelatedInner() : nullptr;
    return related ? FindField(related, field->GetProperty("RFID")->GetDWord()) : nullptr;
}

// A field with its effective kind. A null field with a valid kind is a record property such as
// CTime; a null field with kind -1 is an unknown name or ID.
struct Described {
    HDBField* field = nullptr;
    int32_t kind = -1;
};

// The tag of fid decides how it is read: a string is a property name, anything else a field ID.
// Callers that hold a numeric ID must therefore wrap it with SetInt, not as text.
Described Describe(HObject* inner, const HValue& fid)
{
    Described d;
    if (fid.GetTag() == HValue::kString) {
        const char* name = fid.GetText();
        if (strcasecmp(name, "Creator") == 0 || strcasecmp(name, "Modifier") == 0)
            d.kind = Type::kString;
        else if (strcasecmp(name, "CTime") == 0 || strcasecmp(name, "MTime") == 0)
            d.kind = Type::kDateTime;
        return d;
    }
    d.field = LookedUp(inner ? FindField(inner, fid.GetDWord()) : nullptr);
    if (d.field) {
        d.kind = d.field->GetType();
        // A time calculation has no display type of its own, so the type of its result takes its
        // place and later tests see, for instance, a time span or a date span.
        if (d.kind == Type::kTimeCalc || d.kind == Type::kCurTimeCalc)
            d.kind = GetTimeCalcResultType(inner, d.field);
    }
    return d;
}

const char* FieldTypeName(int32_t kind)
{
    // The date span kind is named here before the lookup in HDBFieldDefs; a kind without a name
    // there, such as -1, ends as an empty text.
    if (kind == kDateSpanKind)
        return "DateSpan";
    const char* name = HDBFieldDefs::GetTypeName(kind);
    return name ? name : "";
}

// Uses the name of the field itself, not of the one it looks up, so a relation keeps its own label
// while its fieldType comes from the related field. A missing field gives an empty label, where
// ItemLabel throws.
std::string FieldLabel(HObject* inner, const HValue& fid)
{
    if (fid.GetTag() == HValue::kString) {
        static constexpr struct {
            const char* id;
            const char* label;
        } kLabels[] = {{"CTime", "登録日時"}, {"Creator", "登録者"}, {"MTime", "更新日時"}, {"Modifier", "更新者"}};
        for (const auto& each : kLabels)
            if (strcasecmp(fid.GetText(), each.id) == 0)
                return each.label;
        return fid.GetText();
    }
    HDBField* field = inner ? FindField(inner, fid.GetDWord()) : nullptr;
    return field ? TextOf(*field->GetProperty("Name")) : "";
}

std::string ItemLabel(HObject* inner, uint32_t fid, int32_t type)
{
    static const char* const kNames[] = {"合計", "平均", "最大値", "最小値"};
    // Count needs no field, so it is handled before the lookup: its label is the database's Unit
    // followed by 数, and fid is ignored.
    if (type == kCountKind)
        return TextOf(*inner->GetProperty("Unit")) + "数";
    // Keeps the index inside kNames; -1, the base class's answer for an item without a type, gives
    // an empty label.
    if (type < 0 || type > 3)
        return "";
    HDBField* field = FindField(inner, fid);
    if (!field)
        HTHROW(HServerException, kNotFound);
    return std::string(kNames[type]) + "(" + TextOf(*field->GetProperty("Name")) + ")";
}

// Adds "viewFormat" for numbers, time spans and date spans only. With another kind or a null
// field, out stays untouched and the member is absent.
void AddViewFormat(Members& out, HDBField* field, int32_t kind, int32_t itemType)
{
    if (!field)
        return;
    auto flag = [&](const char* name) { return Json(field->GetProperty(name)->GetInt() > 0); };
    Members format;
    if (kind == Type::kNumber || kind == Type::kCalc) {
        // An average is given one decimal more than its field: with Decimal 2, type 1 announces 3
        // decimals and the other types 2.
        const int32_t decimals = field->GetProperty("Decimal")->GetInt() + (itemType == 1 ? 1 : 0);
        format["decimal"] = Json(static_cast<double>(decimals));
        format["comma"] = flag("Comma");
        format["minus"] = Str(TextOf(*field->GetProperty("Minus")));
        const std::string unit = TextOf(*field->GetProperty("Unit"));
        // The unit goes to one side only; the other member is still written, as an empty text.
        const bool before = field->GetProperty("UnitPos")->GetInt() >= 1;
        format["prefix"] = Str(before ? unit : "");
        format["suffix"] = Str(before ? "" : unit);
    } else if (kind == Type::kTimeSpan) {
        format["days"] = flag("UnitDay");
        format["hours"] = flag("UnitHour");
        format["minutes"] = flag("UnitMinute");
        format["seconds"] = flag("UnitSecond");
        format["format"] = Str(TextOf(*field->GetProperty("ViewFormat")));
    } else if (kind == kDateSpanKind) {
        format["year"] = Json(field->GetProperty("UnitYear")->GetInt() == 1);
        format["month"] = Json(field->GetProperty("UnitMonth")->GetInt() == 1);
        format["format"] = Str(TextOf(*field->GetProperty("ViewFormat")));
    } else {
        return;
    }
    out["viewFormat"] = Json(format);
}

// One used group level of the graph.
struct Level {
    HValue fid;
    std::string dateFormat;
    // Kept as a value, not a flag, because Record tells an unset setting (no member written) from
    // one set to 0 (written as false).
    HValue separate;
};

// Builds the result for one graph and its filled tree. Labels, formats and field IDs come from the
// graph, figures and order from the tree, joined by item index and level, so both must describe
// the same totaling. The graph, tree and view are only referred to and must outlive the writer.
class Writer {
public:
    Writer(uint32_t did, HDBGraph& graph, HDBTotalingTree& tree, const HDBTotalingJsonView* view)
        : m_did(did), m_inner(GetDatabaseInner(did, 1)), m_graph(graph), m_tree(tree), m_view(view)
    {
        // From here on m_inner is not null, which ItemLabel relies on when it reads the Unit.
        if (!m_inner)
            HTHROW(HServerException, kNotFound);
        for (int32_t p = 0; p < HDBGraph::kMaxLevels; ++p) {
            const HValue fid = TotalingItemOf(graph.GetGroupFID(p));
            // Unused levels are skipped, so m_levels has no gaps: with groups set at positions 0
            // and 2, position 2 becomes m_levels[1]. Nodes at depth d are formatted by m_levels[d
            // - 1], so the tree must count its levels the same way.
            if (!fid.IsEmpty())
                m_levels.push_back({fid, TextOf(graph.GetDateFormat(p)), graph.GetIsSeparateItems(p)});
        }
        m_items = tree.GetItemCount();
    }

    Json Result()
    {
        const char* type = m_graph.GetType();
        // Only the presence of a type is tested here; the choice between the two layouts is left
        // to IsTable and IsPivot.
        if (!type)
            HTHROW(HServerException, kNotFound);
        return m_graph.IsTable() || m_graph.IsPivot() ? Table() : Chart();
    }

private:
    // Value text and formatted text of item i of a node; false for none.
    bool Item(HDBBaseTotalingTreeNode& node, int32_t i, std::string& value, std::string& formatted)
    {
        // An empty text means nothing was accumulated for the item; value and formatted are then
        // left as the caller had them.
        const HValue t = node.GetTotalingValueStr(i);
        if (t.IsEmpty())
            return false;
        const HValue fid = HValue().SetInt(static_cast<int32_t>(m_graph.GetTotalingFID(i)));
        const Described d = Describe(m_inner, fid);
        value = TextOf(t);
        // The plain value is rounded by the field's own units, so that it follows the field's
        // settings as the formatted text does.
        if (d.kind == Type::kTimeSpan && d.field) {
            value = Index(RoundFieldTimeSpan(t.GetInt(), *d.field));
        } else if (d.kind == kDateSpanKind) {
            const long v = t.GetInt();
            char text[64];
            // Turns the encoded span, years * 10000 + months * 100, into months. For 2 years 3
            // months, 20300 gives 203 - 2 * 88 = 27, printed as "27.000000".
            std::snprintf(text, sizeof text, "%f", static_cast<double>(v / 100 - (v / 10000) * 88));
            value = text;
        }
        formatted = FormatGroupValue(m_inner, t, fid, nullptr, false);
        return true;
    }
    Json FormattedItem(HDBBaseTotalingTreeNode& node, int32_t i)
    {
        std::string value, formatted;
        return Item(node, i, value, formatted) ? Str(formatted) : Json();
    }
    // level counts from 0, one less than the node's depth, and must exist, or at() throws. For a
    // field other than a check box an empty key shows as (値なし); for a record property it stays an
    // empty text.
    std::string GroupText(const HValue& key, size_t level)
    {
        const Level& l = m_levels.at(level);
        return FormatGroupValue(m_inner, key, l.fid, l.dateFormat.c_str(), true);
    }

    // Writes a node and, by recursion, everything below it in the children's current order, so any
    // sorting must be done before. The root, at depth 0, has no key and gets neither fieldValue
    // nor subtotalings.
    Json NodeJson(HDBBaseTotalingTreeNode& node, int32_t depth)
    {
        Members out;
        out["layer"] = Str(Index(depth));
        picojson::array totalings;
        // An item without a value is still pushed, as null, so that a position in the array
        // remains the item index.
        for (int32_t i = 0; i < m_items; ++i)
            totalings.push_back(FormattedItem(node, i));
        out["totalings"] = Json(totalings);
        if (depth > 0) {
            // The cast holds because only the tree itself is passed with depth 0; deeper nodes
            // come from GetChild, which returns this type.
            auto& row = static_cast<HDBTotalingTreeNode&>(node);
            // A node below the last known level shows its raw key, since GroupText would throw for
            // it.
            out["fieldValue"] = Str(depth <= static_cast<int32_t>(m_levels.size()) ? GroupText(row.GetKey(), depth - 1)
                                                                                  : TextOf(row.GetKey()));
            picojson::array cells;
            if (HDBTotalingCrossTable* cross = m_tree.GetCrossTable()) {
                for (int32_t c = 0; c < cross->GetChildCount(); ++c) {
                    // Columns are walked in their current order, but the grid is addressed by the
                    // index each node got when it was created. Using c instead would read the
                    // wrong cell once the columns have been sorted.
                    const HValue cell = cross->GetCellValueStr(cross->GetChild(c)->GetGridIndex(), row.GetGridIndex());
                    // An empty cell becomes an empty text instead of being dropped, so that cells
                    // line up with the yTotaling records, which Table writes by the same walk.
                    // Cells total the first item only, hence the format of item 0.
                    cells.push_back(Str(cell.IsEmpty() ? ""
                                                       : FormatGroupValue(m_inner, cell,
                                                                          HValue().SetInt(static_cast<int32_t>(
                                                                              m_graph.GetTotalingFID(0))),
                                                                          nullptr, false)));
                }
            }
            // Written even without a cross table, then as an empty array; "childs" below is left
            // out when there is none.
            out["subtotalings"] = Json(cells);
        }
        if (node.GetChildCount() > 0) {
            picojson::array children;
            for (int32_t c = 0; c < node.GetChildCount(); ++c)
                children.push_back(NodeJson(*node.GetChild(c), depth + 1));
            out["childs"] = Json(children);
        }
        return Json(out);
    }

    // Shared by both layouts; each adds its own number afterwards, Table a "layer" from 1 and
    // Chart an "id" from 0.
    Members Category(const HValue& fid, const std::string& dateFormat)
    {
        Members out;
        out["label"] = Str(FieldLabel(m_inner, fid));
        out["fieldType"] = Str(FieldTypeName(Describe(m_inner, fid).kind));
        if (!dateFormat.empty())
            out["format"] = Str(dateFormat);
        return out;
    }
    std::string ItemType(int32_t i)
    {
        const char* type = m_graph.GetTotalingType(i);
        return type ? type : "";
    }
    int32_t ItemTypeCode(int32_t i) { return m_tree.GetItemTotalingType(i); }

    Json Table()
    {
        Members result;
        result["xTotaling"] = NodeJson(m_tree, 0);
        picojson::array records;
        // With a cross table yTotaling holds one record per column, with the first item's total;
        // otherwise one record per item, with the grand total.
        if (HDBTotalingCrossTable* cross = m_tree.GetCrossTable()) {
            const HValue cfid = TotalingItemOf(m_graph.GetCFID());
            const std::string format = TextOf(m_graph.GetDateFormatCFID());
            for (int32_t c = 0; c < cross->GetChildCount(); ++c) {
                HDBTotalingTreeNode& column = *cross->GetChild(c);
                Members record;
                record["fieldValue"] = Str(FormatGroupValue(m_inner, column.GetKey(), cfid, format.c_str(), true));
                const Json value = FormattedItem(column, 0);
                // A column without a total gives an empty text, as empty cells do, while the item
                // totals in the other branch stay null.
                record["value"] = value.is<picojson::null>() ? Str("") : value;
                records.push_back(Json(record));
            }
        } else {
            for (int32_t i = 0; i < m_items; ++i) {
                Members record;
                record["value"] = FormattedItem(m_tree, i);
                records.push_back(Json(record));
            }
        }
        result["yTotaling"] = Json(Members{{"records", Json(records)}});
        Members schema;
        picojson::array totalings;
        for (int32_t i = 0; i < m_items; ++i) {
            Members item;
            item["label"] = Str(ItemLabel(m_inner, m_graph.GetTotalingFID(i), ItemTypeCode(i)));
            item["type"] = Str(ItemType(i));
            // A count has no field whose type could be given, so the member is left out.
            if (ItemTypeCode(i) != kCountKind)
                item["fieldType"] = Str(FieldTypeName(
                    Describe(m_inner, HValue().SetInt(static_cast<int32_t>(m_graph.GetTotalingFID(i)))).kind));
            totalings.push_back(Json(item));
        }
        schema["totalings"] = Json(totalings);
        Members categories;
        bool showTotal = true;
        for (size_t l = 0; l < m_levels.size(); ++l) {
            Members category = Category(m_levels[l].fid, m_levels[l].dateFormat);
            // Levels count from 1 because layer "0" is the root: a category carries the same
            // number as the rows NodeJson writes for it.
            category["layer"] = Str(Index(static_cast<long>(l + 1)));
            categories[Index(static_cast<long>(l + 1))] = Json(category);
            // One level with separated items is enough to turn the total off, and so is the
            // pivot's column field further down.
            if (m_levels[l].separate.GetInt() == 1)
                showTotal = false;
        }
        schema["xCategories"] = Json(categories);
        // The graph decides here, while the tree's cross table decided the records above; a pivot
        // needs a tree built with a cross table for the two to agree.
        if (m_graph.IsPivot()) {
            schema["yCategory"] =
                Json(Category(TotalingItemOf(m_graph.GetCFID()), TextOf(m_graph.GetDateFormatCFID())));
            if (m_graph.GetIsSeparateItemsCFID().GetInt() == 1)
                showTotal = false;
        }
        result["schema"] = Json(schema);
        result["viewSettings"] = Json(Members{{"isShowTotal", Json(showTotal)}});
        return Json(result);
    }

    // Walks depth first and writes one record per leaf. path holds the nodes from the first level
    // down to the current one, without the root, and each push is undone after its subtree. A tree
    // without children is its own leaf and gives one record with no categories.
    void Leaves(HDBBaseTotalingTreeNode& node, std::vector<HDBTotalingTreeNode*>& path, picojson::array& records)
    {
        if (node.GetChildCount() == 0) {
            records.push_back(Record(node, path));
            return;
        }
        for (int32_t c = 0; c < node.GetChildCount(); ++c) {
            path.push_back(node.GetChild(c));
            Leaves(*node.GetChild(c), path, records);
            path.pop_back();
        }
    }

    Json Record(HDBBaseTotalingTreeNode& leaf, const std::vector<HDBTotalingTreeNode*>& path)
    {
        Members record;
        // The counter runs through the whole writer, so ids are unique across the leaves and
        // follow their order: "0", "1" and so on.
        record["id"] = Str(Index(m_counter++));
        Members totalings;
        for (int32_t i = 0; i < m_items; ++i) {
            Members item;
            item["id"] = Str(Index(i));
            std::string value, formatted;
            if (Item(leaf, i, value, formatted)) {
                item["value"] = Str(value);
                item["formattedValue"] = Str(formatted);
            } else {
                // The value is written as null and formattedValue is left out, which tells a
                // missing total from a zero.
                item["value"] = Json();
            }
            totalings[Index(i)] = Json(item);
        }
        record["totalings"] = Json(totalings);
        Members categories, fields;
        // Stops at the shorter of the two, as a node may lie deeper than the graph's known levels.
        for (size_t l = 0; l < path.size() && l < m_levels.size(); ++l) {
            const HValue& key = path[l]->GetKey();
            categories[Index(static_cast<long>(l))] =
                Json(Members{{"id", Str(Index(static_cast<long>(l)))}, {"value", Str(GroupText(key, l))}});
            // The fields only serve queryParams, which a preview, having no view, does not get.
            if (!m_view)
                continue;
            const Level& level = m_levels[l];
            const Described d = Describe(m_inner, level.fid);
            Members field;
            field["fid"] = Str(TextOf(level.fid));
            field["fieldType"] = Str(FieldTypeName(d.kind));
            // The raw key goes here, while the category above carries the formatted text.
            field["value"] = Str(TextOf(key));
            if (d.kind == Type::kDate)
                field["format"] = Str(level.dateFormat.empty() ? "ymd" : level.dateFormat);
            else if (d.kind == Type::kDateTime && d.field)
                field["format"] = Str(level.dateFormat.empty() ? "ymdt" : level.dateFormat);
            if (d.kind == Type::kCheckBoxList && !level.separate.IsEmpty())
                field["isSeparateItems"] = Json(level.separate.GetInt() > 0);
            fields[Index(static_cast<long>(l))] = Json(field);
        }
        record["categories"] = Json(categories);
        if (m_view)
            record["queryParams"] = Json(Members{{"fields", Json(fields)}});
        return Json(record);
    }

    Json Chart()
    {
        Members result;
        if (m_view) {
            Members params;
            params["did"] = Str(Number("%lu", static_cast<long>(m_did)));
            const struct {
                const char* name;
                const std::string& text;
            } given[] = {{"vid", m_view->vid}, {"sid", m_view->sid}, {"ssid", m_view->ssid}, {"qid", m_view->qid}};
            for (const auto& each : given)
                if (!each.text.empty())
                    params[each.name] = Str(each.text);
            if (!m_view->text.empty()) {
                HBasicString<> decoded(m_view->text.c_str(), static_cast<int>(m_view->text.size()));
                UrlDecode(decoded);
                params["text"] = Str(decoded.GetText());
            }
            if (!m_view->sid.empty() && m_view->reverse)
                params["rev"] = Str("1");
            result["urlParams"] = Json(params);
        }
        picojson::array records;
        std::vector<HDBTotalingTreeNode*> path;
        Leaves(m_tree, path, records);
        result["records"] = Json(records);
        Members schema, categories, totalings;
        for (size_t l = 0; l < m_levels.size(); ++l) {
            Members category = Category(m_levels[l].fid, m_levels[l].dateFormat);
            category["id"] = Str(Index(static_cast<long>(l)));
            categories[Index(static_cast<long>(l))] = Json(category);
        }
        for (int32_t i = 0; i < m_items; ++i) {
            Members item;
            item["id"] = Str(Index(i));
            item["label"] = Str(ItemLabel(m_inner, m_graph.GetTotalingFID(i), ItemTypeCode(i)));
            item["type"] = Str(ItemType(i));
            if (ItemTypeCode(i) != kCountKind) {
                const Described d =
                    Describe(m_inner, HValue().SetInt(static_cast<int32_t>(m_graph.GetTotalingFID(i))));
                item["fieldType"] = Str(FieldTypeName(d.kind));
                AddViewFormat(item, d.field, d.kind, ItemTypeCode(i));
            }
            totalings[Index(i)] = Json(item);
        }
        schema["categories"] = Json(categories);
        schema["totalings"] = Json(totalings);
        result["schema"] = Json(schema);
        return Json(result);
    }

    uint32_t m_did;
    HObject* m_inner;
    HDBGraph& m_graph;
    HDBTotalingTree& m_tree;
    const HDBTotalingJsonView* m_view;
    std::vector<Level> m_levels;
    int32_t m_items = 0;
    long m_counter = 0;
};

}  // namespace

std::string FormatGroupValue(HObject* inner, const HValue& value, const HValue& groupFID, const char* dateFormat,
                             bool emptyMark)
{
    const Described d = Describe(inner, groupFID);
    const char* format = dateFormat && *dateFormat ? dateFormat : nullptr;
    HBasicString<> out;
    if (!d.field) {
        if (d.kind == Type::kDateTime && !value.IsEmpty() && value.GetTag() != HValue::kString) {
            HDateFormat::FormatDateTime(out, *value.GetDateTime(), format, true);
            return out.GetText();
        }
        return TextOf(value);
    }
    HDBField& field = *d.field;
    if (d.kind == Type::kBoolean) {
        // Only a set value is checked: 0, "0" and no value are not.
        const bool checked = !value.IsEmpty() && value.GetDouble() != 0;
        return TextOf(*field.GetProperty("Name")) + (checked ? "（チェックあり）" : "（チェックなし）");
    }
    if (value.IsEmpty())
        return emptyMark ? kEmptyMark : "";
    const std::string viewFormat = TextOf(*field.GetProperty("ViewFormat"));
    const char* fieldFormat = format ? format : viewFormat.c_str();
    const bool seconds = field.GetProperty("Second")->GetInt() != 0;
    switch (d.kind) {
    case Type::kNumber:
    case Type::kCalc: {
        FormatNumberDisplay(value, field.GetProperty("Decimal")->GetInt(), !field.GetProperty("Comma")->IsEmpty(),
                            *field.GetProperty("Minus"), out);
        std::string number = out.GetText();
        const std::string unit = TextOf(*field.GetProperty("Unit"));
        if (number.empty() || unit.empty())
            return number;
        return field.GetProperty("UnitPos")->IsEmpty() ? number + unit : unit + number;
    }
    case Type::kDate:
        if (value.GetTag() == HValue::kString)
            return TextOf(value);
        HDateFormat::FormatDate(out, *value.GetDate(), fieldFormat);
        return out.GetText();
    case Type::kTime:
        if (value.GetTag() == HValue::kString)
            return TextOf(value);
        HDateFormat::FormatTime(out, *value.GetTime(), viewFormat.c_str(), seconds);
        return out.GetText();
    case Type::kDateTime:
        if (value.GetTag() == HValue::kString)
            return TextOf(value);
        HDateFormat::FormatDateTime(out, *value.GetDateTime(), fieldFormat, seconds);
        return out.GetText();
    case Type::kTimeSpan:
        FormatTimeSpanDisplay(value.GetInt(), out, viewFormat.c_str(), GetTimeSpanUnits(field));
        return out.GetText();
    case kDateSpanKind:
        FormatDateSpanDisplay(value.GetInt(), out, viewFormat.c_str(), field.GetProperty("RoundUp")->GetInt() != 0,
                              field.GetProperty("UnitYear")->GetInt() != 0,
                              field.GetProperty("UnitMonth")->GetInt() != 0);
        return out.GetText();
    case Type::kAppAddress: {
        HValue name;
        const auto hook = GetDBApplicationValueHooks().companyCardName;
        if (hook && hook(value.GetDWord(), name))
            return TextOf(name);
        return "※この会社情報を閲覧する権限はありません。";
    }
    case Type::kAppFile: {
        HValue title;
        const auto hook = GetDBApplicationValueHooks().cabinetFileTitle;
        if (hook && hook(value.GetDWord(), title))
            return TextOf(title);
        return "※このファイルを閲覧する権限はありません。";
    }
    default:
        return TextOf(value);
    }
}

std::string HDBTotalingTreeJsonViewer::MakeJson(uint32_t did, HDBGraph& graph, HDBTotalingTree& tree,
                                                const HDBTotalingJsonView* view)
{
    Writer writer(did, graph, tree, view);
    Members document{{"result", writer.Result()}, {"success", Json(true)}};
    return Json(document).serialize();
}

void* HDBTotalingTreeJsonViewer::GetInterface(int kind) { return kind == 0 ? this : nullptr; }

const HValue* HDBTotalingTreeJsonViewer::Call(const char* method, HArgs& args)
{
    if (method && strcasecmp(method, "Preview") == 0) {
        auto* tree = dynamic_cast<HDBTotalingTree*>(args.GetAt(1)->GetObject());
        if (!tree)
            HTHROW(HServerException, kBadArgument);
        const std::string json = MakeJson(args.GetAt(0)->GetDWord(), *GetGraphDraft(), *tree, nullptr);
        WriteOutput(json.c_str(), static_cast<int>(json.size()));
        return &HValue::GetNullValue();
    }
    if (!method || strcasecmp(method, "View") != 0)
        return &HValue::GetNullValue();
    auto* tree = dynamic_cast<HDBTotalingTree*>(args.GetAt(2)->GetObject());
    if (!tree)
        HTHROW(HServerException, kBadArgument);
    const uint32_t did = args.GetAt(0)->GetDWord();
    HObject* inner = GetDatabaseInner(did, 1);
    HDBGraphs* graphs = inner ? FindGraphs(inner) : nullptr;
    HDBGraph* graph = graphs ? graphs->GetGraph(args.GetAt(1)->GetDWord()) : nullptr;
    if (!graph)
        HTHROW(HServerException, kNotFound);
    HDBTotalingJsonView view;
    view.vid = TextOf(*args.GetAt(3));
    view.sid = TextOf(*args.GetAt(4));
    view.reverse = !args.GetAt(5)->IsEmpty();
    view.ssid = TextOf(*args.GetAt(6));
    view.qid = TextOf(*args.GetAt(7));
    view.text = TextOf(*args.GetAt(8));
    const std::string json = MakeJson(did, *graph, *tree, &view);
    WriteOutput(json.c_str(), static_cast<int>(json.size()));
    return &HValue::GetNullValue();
}
