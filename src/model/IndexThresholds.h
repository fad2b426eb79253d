// From how many entries the model's lookups read an index instead of walking, all in one place: below
// these a walk costs less than keeping the index. Either way gives the same answers (debug builds
// compare the two at every lookup), so the tests may set every threshold to 0 and run with every
// scope indexed; the compiler itself never changes them.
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

    // Every threshold 0: every scope indexed.
    static constexpr KIndexThresholds EveryScope() noexcept { return {0, 0, 0}; }
};

// The thresholds every lookup reads.
inline KIndexThresholds IndexThresholds;
