// KBytecode: a buffer of instructions. Every expression work owns one, and the routine code of the
// whole program is one more, owned by the engine's assembly.
//
// Debug points tie positions in the code to source text. The code generators announce, before they
// emit the code of a statement or of an implicit step, the source range it comes from or a short
// comment line; the announcement waits in the engine's one shared record until the buffer that
// receives the code records its next debug point, which takes the pending data and clears it.
#pragma once

#include "core/Klist.h"
#include "core/Kstorage.h"
#include "core/Kstrings.h"
#include "parser/SourcePosition.h"

class KScriptEngine;
class KSources;

class KBytecode : public KMemStorage {
public:
    // The debug points of one buffer, and the announcement that waits for the next of them.
    class KDebugPoints {
    public:
        // The engine's one record of what is announced and not yet taken by a debug point, with
        // the text blob of the debug file.
        class KShared {
        public:
            // The pending announcement: its source range (the no-position range for none), the
            // comment lines in order, and whether the last line must stay when the next comes.
            class KDeferred : public KScriptLexeme {
            public:
                KDeferred() noexcept : KScriptLexeme(EmptyLexeme) {}
                KDeferred(const KDeferred &) = delete;
                KDeferred &operator=(const KDeferred &) = delete;

                KListObjects<UString, int> Lines;
                bool Pinned = false;  // read only while Lines holds a line
            };

            KShared() noexcept = default;
            KShared(const KShared &) = delete;
            KShared &operator=(const KShared &) = delete;

            KDeferred Deferred;
            KSources *Sources = nullptr;  // set by the compile; the texts that turn pointers into offsets
            KMemStorage Blob;             // text records of the debug file
        };

        KDebugPoints() noexcept = default;
        KDebugPoints(const KDebugPoints &) = delete;
        KDebugPoints &operator=(const KDebugPoints &) = delete;

        // The two announcement hooks; the engine holds pointers to them while debug information is
        // written. Each leaves its data pending in the engine's shared record and points this list
        // at it.
        // The source range of the code that follows; the last range announced wins.
        void SetDebugPosition(KScriptEngine *engine, const KScriptLexeme &lexeme);
        // A comment line for code without source. An unpinned last line is a placeholder that the
        // next line replaces; a pinned one stays and the next is added after it.
        void SetDebugStepName(KScriptEngine *engine, UString text, bool pin);

        // The engine's shared record while an announcement waits for this buffer, else null.
        KShared *Pending = nullptr;

        // The point list itself and AddDebugPoint, which takes and clears the pending data, belong
        // to the code buffer proper and are added with it.
    };

    KBytecode() noexcept = default;
    KBytecode(const KBytecode &) = delete;
    KBytecode &operator=(const KBytecode &) = delete;

    // The code buffer proper (tail padding, the five post-link position lists, the debug types and
    // the insertion protocol) is added with the code buffer.

    KDebugPoints DebugPoints;
};

// The engine's hook fields: pointers to the two announcement hooks, or null when no debug
// information is written.
using KDebugPositionHook = void (KBytecode::KDebugPoints::*)(KScriptEngine *, const KScriptLexeme &);
using KDebugStepNameHook = void (KBytecode::KDebugPoints::*)(KScriptEngine *, UString, bool);
