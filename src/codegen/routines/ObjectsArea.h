// The objects area (the image's third part): the prebuilt control-flow exception objects, the
// string literal objects, and the native library and method tables at its end. Its size is final
// once pass 1 has read every literal and library clause; the area is then allocated, and the
// bytes are filled in by pass 2 (literals) and the link step (object headers, tables).
#pragma once

class KScriptEngine;

// Fixes the area's layout and allocates it zeroed: the literal room ends at `ObjsLimit`, the
// reserved size rounded up to 4; `ObjsSize` grows by both table sizes and is rounded up to 4, so
// the padding lies before the tables, which fill the last bytes. Once per compile, after pass 1.
void AllocateObjectsArea(KScriptEngine *engine);
