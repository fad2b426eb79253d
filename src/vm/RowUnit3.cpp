// The rows run apart whose unit is 3 (RowsApart.h).
#include "vm/ops/RowsApartUnit.h"

constinit const KRowsApart kRowsApart3 = tovic_rows_apart::RowsApart<3>();
