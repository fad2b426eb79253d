// The member lists of a class that count their entries in 16 bits: routines, static routines, the
// virtual routine table, events, enums and the parent rows. A declaration, a member the compiler
// adds or an inheritance that would carry one of them past 65,535 entries ends the compile with
// message 90 before the list changes, at what passes the limit: the declared member, the parent's
// name in the class header, or the class's name for a member the compiler adds and for the
// implicit parent. The rows a class takes over from its parents when they are flattened never pass
// it first: every ancestor's constructor is copied among the routines, so a class's routines always
// outnumber its rows.
#pragma once

#include "model/ScriptClass.h"

class KDiagnostics;

// The most entries a 16-bit member list holds.
inline constexpr long long MaxMemberListEntries = KScriptClass::KRoutines::MaxCount;

// Reports message 90 for `type` at `place`, or at the class's name when `place` is no source text,
// and ends the compile.
[[noreturn]] void ReportMemberListFull(const KScriptClass &type, const KScriptLexeme &place, KDiagnostics &diagnostics);
// Reports message 90 as ReportMemberListFull when a list of `count` entries cannot take `added` more.
void CheckMemberListRoom(const KScriptClass &type, long long count, long long added, const KScriptLexeme &place,
                         KDiagnostics &diagnostics);
