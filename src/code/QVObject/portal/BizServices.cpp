// The portal's late-bound services (see BizServices.h).
#include "QVObject/portal/BizServices.h"

HBizServices& GetBizServices()
{
    static HBizServices services;
    return services;
}
