// The preview's form reader (see HDBVantoNotificationMailPreviewParameter.h).
#include "QV/dbcommand/HDBVantoNotificationMailPreviewParameter.h"

#include "objects/model/HVector.h"

HVectorIterator* HDBVantoNotificationMailPreviewParameter::GetListedFields()
{
    return m_fields ? m_fields->GetIterator() : HDBVantoNotificationCGIParameter::GetListedFields();
}
