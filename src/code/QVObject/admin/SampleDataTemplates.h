// SampleDataTemplates: the sample data of a new installation, kept as
// templates below the main store's "Quaden"/"Sample" until they are turned
// into real data (SampleDataConvert.h). Each CSV row becomes one template;
// names in the rows are looked up once, here, and kept as ids, so the
// conversion never searches by name again.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/common/CsvRowImport.h"
#include "QVObject/common/IdVectors.h"

class HObject;

// The row handlers of the sample imports, one template a row in file order.
// Each answers -1 for a row without fields, else 0; the administrator's only
// (HServerException 10102 for a guest, 10104 for anybody else).
int ImportCalendarRow(const HCsvRow& row);
int ImportMailRow(const HCsvRow& row);
int ImportPrivateMessageRow(const HCsvRow& row);
int ImportPublicMessageRow(const HCsvRow& row);
int ImportToDoRow(const HCsvRow& row);
int ImportUserMemoRow(const HCsvRow& row);

// The id of the first user whose "Name" equals the trimmed text, ASCII case
// ignored; 0 for none or an empty text.
uint32_t FindUserByName(const std::string& text);
// The same over the groups, the text taken as it is.
uint32_t FindGroupByName(const std::string& text);
// The users (facilities) whose trimmed "Name" occurs in the text byte for
// byte, in the collection's order; none for a blank text. Members without a
// name are never found.
HIdList FindUsersInText(const std::string& text);
HIdList FindFacilitiesInText(const std::string& text);

// The main store's own object "Quaden"; HServerException 501 without it.
HObject* GetQuadenObject();
// Its child "Sample", made on first use when make is set, else null when
// missing.
HObject* GetSampleRoot(bool make);

// Hands the placeholder user's part in the templates to the signed-in user:
// his id where the placeholder's id stood, his name where "CLOUD_LOGINUSER"
// was the creator or writer. Nothing happens without a placeholder user.
// HServerException 10102 for a guest.
void ReplaceCloudLoginUser();
