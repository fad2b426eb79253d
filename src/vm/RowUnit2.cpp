// The rows run apart whose unit is 2 (RowsApart.h).
#include "vm/ops/RowsApartUnit.h"

constinit const KRowsApart kRowsApart2 = tovic_rows_apart::RowsApart<2>();
