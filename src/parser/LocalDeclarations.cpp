// Local declarations in expression statements: "Type name", "Type* name = value, other(args);".
#include "parser/LocalDeclarations.h"

#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "parser/ParsedType.h"

namespace {
constexpr int MessageCannotDeclareHere = 39;
}  // namespace

// A declaration outside a block-like statement is reported here; the variables of a block come
// with the program model's blocks and local-variable holders.
const char16_t *DeclareLocals(KExpressionEngine &, KExpressionEngine::KParseRequest &request, const KCode &afterName) {
    KCode &reader = *request.Reader;
    reader.Position = afterName.Position;
    reader.LastToken = afterName.LastToken;
    if (request.Parent == nullptr) reader.ReportErrorAtToken(InternationalMessage(MessageCannotDeclareHere));
    throw EKUnexpectedExecutionPoint();
}
