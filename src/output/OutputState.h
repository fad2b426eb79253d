// KOutputState: the output's state for one compile, reached through the engine's `Output`: the names
// of the files the compile writes, the objects listing and the RTTI listing's file, the RTTI
// post-link records and, while the RTTI pass runs, the RTTI part it writes. The pipeline makes it for
// the compile, or uses the one its caller lent to read the file names afterwards; only the output and
// the pipeline read it.
#pragma once

#include "core/Kfiles.h"
#include "core/Kstorage.h"
#include "core/Kstrings.h"
#include "output/ObjectsListing.h"
#include "output/RttiPostLink.h"

class KOutputState {
public:
    KOutputState() noexcept = default;
    KOutputState(const KOutputState &) = delete;
    KOutputState &operator=(const KOutputState &) = delete;

    UString OutputDirectory;  // of the first user source, with its trailing separator
    UString OutputBaseName;   // the first user source's name without directory and extension
    UString VmFileName;
    UString DebugFileName;
    UString DisasmFileName;
    UString RttiDisasmFileName;
    UString ObjsDisasmFileName;

    // The objects listing, open from the end of pass 1 with -WriteDisasm.
    KDebugObjsLog ObjsLog;
    // The RTTI listing's file, with -WriteDisasm.
    KStreamFile RttiListingFile;

    // The slots of the RTTI part that are linked once the image parts have their sizes.
    KRttiPostLink RttiPostLink;

    // The RTTI part of the image being assembled, lent by the pipeline for the RTTI pass alone: that
    // pass is a class walk whose callback is given nothing but the engine and the class.
    KMemStorage *RttiPart = nullptr;
};
