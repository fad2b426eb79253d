// The rows run apart whose unit is 1 (RowsApart.h).
#include "vm/ops/RowsApartUnit.h"

constinit const KRowsApart kRowsApart1 = tovic_rows_apart::RowsApart<1>();
