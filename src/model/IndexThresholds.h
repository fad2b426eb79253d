// From how many entries the model's lookups read an index instead of walking, all in one place: below
// these a walk costs less than keeping the index. Either way gives the same answers (debug builds
// compare the two at every lookup of a list up to CheckedUpTo entries), so the tests may set every
// threshold to 0 and run with every scope indexed; the compiler itself never changes them.
#pragma once

struct KIndexThresholds {
    // A list that a name index follows (NameIndex.h): a namespace's members, an enum's items, a
    // routine's parameters or its locals, one member list of a class before its member index exists.
    int NamedList = 16;
    // A run of one name in a member index whose own routines the hiding check finds by the signature
    // hash of each hidden routine.
    int HidingRun = 16;
    // The own virtual routines of a class from which the override check finds the inherited slots by
    // signature hash.
    int OwnSlots = 9;

    // The longest list whose every lookup a debug build answers by the walk too: beyond it the walks
    // would make the compile of one very large scope quadratic (the tests of the member list limits
    // fill lists of 65,535 entries), while the same code is checked on every shorter list.
    static constexpr int CheckedUpTo = 4096;

    // Every threshold 0: every scope indexed.
    static constexpr KIndexThresholds EveryScope() noexcept { return {0, 0, 0}; }
};

// The thresholds every lookup reads.
inline KIndexThresholds IndexThresholds;
