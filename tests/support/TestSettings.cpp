/*
 * Reads one environment switch, where unset, empty and "0" mean off, and picks the `tovic` path by
 * it.
 */
#include "support/TestSettings.h"

#include <cstdlib>
#include <cstring>

bool EveryScopeIndexed() {
    const char *value = std::getenv("TOVIC_TEST_EVERY_SCOPE_INDEXED");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

std::string TovicUnderTest() {
    return std::string(TOVIC_BIN_DIR) + (EveryScopeIndexed() ? "/every_scope_indexed/tovic" : "/tovic");
}
