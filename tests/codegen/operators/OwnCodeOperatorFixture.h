// Operators that write their own code, compiled from small sources: the code of the last statement
// of K.F, the class of the value it leaves, or the compile's message.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "expressions/ExpressionTestSupport.h"

class OwnCodeOperatorTest : public ExpressionTest {
protected:
    using Operand = KBuildParsingWork::KEmulatorItem;

    // The code of the last statement of K.F in `source` (which declares K), walked with the discard
    // mark given; or the compile's messages. `inspect` sees the engine while the compile lives.
    std::string CodeOf(const std::string &source, bool discard = false,
                       const std::function<void(KScriptEngine &)> &inspect = nullptr);
    // The same with `body`, the statements of F, after `declarations`.
    std::string CodeIn(const std::string &declarations, const std::string &body, bool discard = false) {
        return CodeOf(Source(declarations, body), discard);
    }
    static std::string Source(const std::string &declarations, const std::string &body) {
        return declarations + "class K { F() { " + body + " } }";
    }

    // `body` compiles to `code` and leaves one value of class `type` whose code ends with it.
    void ExpectValue(const std::string &declarations, const std::string &body, const std::string &code,
                     const char *type) {
        SCOPED_TRACE(body);
        EXPECT_EQ(CodeIn(declarations, body), code);
        EXPECT_EQ(resultType, type);
        ASSERT_EQ(walk.Operands.size(), 1u);
        EXPECT_EQ(walk.Operands[0].Kind, Operand::OperandValue);
        EXPECT_EQ(walk.Operands[0].CodePosition, int32_t(code.size() + 1) / 3);
    }

    // Each source ends its compile with the message given.
    struct KRefusal {
        std::string source;
        const char *message;
    };
    void ExpectRefusals(const std::vector<KRefusal> &cases) {
        for (const KRefusal &c : cases) {
            SCOPED_TRACE(c.source);
            EXPECT_EQ(CodeOf(c.source), c.message);
        }
    }

    // The text of the class of the only operand left ("?" when there is not one operand).
    std::string resultType;
};
