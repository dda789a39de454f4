// HDBVantoNotificationMailPreviewParameter: the notification edit form with
// the listed fields given by the page (a value list of field ids) instead
// of the form's "NFID", for the previews of the mail.
#pragma once

#include "QV/dbcommand/HDBVantoNotificationCGIParameter.h"

class HVector;

class HDBVantoNotificationMailPreviewParameter : public HDBVantoNotificationCGIParameter {
public:
    // fields is not owned; null: the form's own list.
    explicit HDBVantoNotificationMailPreviewParameter(HVector* fields) : m_fields(fields) {}

    HVectorIterator* GetListedFields() override;

private:
    HVector* m_fields;
};
