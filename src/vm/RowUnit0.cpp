// The rows run apart whose unit is 0 (RowsApart.h).
#include "vm/ops/RowsApartUnit.h"

constinit const KRowsApart kRowsApart0 = tovic_rows_apart::RowsApart<0>();
