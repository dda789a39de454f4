// Record row sets, record rights and the bulk operations build their
// conditions through a seam (HDBRowSetConditions.h); this binds the
// search library's factory to it.
#pragma once

void BindConditionFactory();
