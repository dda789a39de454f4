// Which field types take values of which: every pair of type ids from -1
// to 23 against a model written from the rule's own table (the sources
// each destination takes, and the three sources no destination takes).
#include <gtest/gtest.h>

#include <set>

#include "QVObject/db/fields/DBFieldLists.h"

namespace {

enum : int32_t {
    String, Text, Number, URL, Boolean, Radio, Select, User, Date, Time, DateTime, File, Image, Calc, Numbering,
    TimeSpan, TimeCalc, Relation, AppAddress, AppFile, CountButton, CurTimeCalc, CheckBoxList,
};

bool Takes(int32_t destination, int32_t source)
{
    const std::set<int32_t> text = {Number, URL,      Radio,    Select,      User,        Date,
                                    Time,   DateTime, Image,    Calc,        Numbering,   TimeSpan,
                                    TimeCalc, CurTimeCalc, CheckBoxList};
    if (source < 0 || source > CheckBoxList || source == AppAddress || source == AppFile || source == CountButton)
        return false;
    switch (destination) {
    case String:
        return source == String || text.count(source);
    case Text:
        return source == String || source == Text || text.count(source);
    case Number:
        return source == String || source == Number || source == Calc;
    case URL:
    case Image:
        return source == String || source == URL || source == Radio || source == Select || source == Image;
    case Boolean:
    case Date:
    case Time:
    case DateTime:
    case TimeSpan:
        return source == destination;
    case Relation:
        return source != Relation;
    default:
        return false;
    }
}

TEST(DBFieldListsTest, EveryPairOfTypesIsCompatibleExactlyAsTheTableSays)
{
    for (int32_t destination = -1; destination <= CheckBoxList + 1; ++destination)
        for (int32_t source = -1; source <= CheckBoxList + 1; ++source)
            EXPECT_EQ(IsFieldTypeCompatible(destination, source), Takes(destination, source))
                << destination << " from " << source;
}

} // namespace
