// The objects area once pass 1 is through: the literal room, the native tables at its end, the
// padding before them, every byte zero, and the first lines of the objects listing.
#include <algorithm>
#include <string>
#include <vector>

#include "Pass2TestSupport.h"
#include "codegen/code/CodegenState.h"
#include "output/OutputState.h"

namespace {

// The bytes of listing lines as written: UTF-16LE, each line ending with CR LF.
std::string ListingBytes(const std::vector<std::string> &lines) {
    std::string bytes;
    for (const std::string &line : lines)
        for (char c : line + "\r\n") bytes += std::string{c, '\0'};
    return bytes;
}

struct Area {
    int Limit = -1;
    int Size = -1;
    int Fill = -1;
    bool Zeroed = false;
    bool ListingExists = false;
    std::string Listing;
};

class ObjectsArea : public Pass2Test {
protected:
    Area Allocate(const std::string &source, unsigned char options = 0) {
        Area area;
        inspect = [&](KScriptEngine &engine) {
            const KAssembly &assembly = engine.Codegen->Assembly;
            area.Limit = assembly.ObjsLimit;
            area.Size = engine.ObjsSize;
            area.Fill = engine.ObjsFillPosition;
            area.Zeroed = std::all_of(assembly.Objs.get(), assembly.Objs.get() + engine.ObjsSize,
                                      [](uint8_t b) { return b == 0; });
            engine.Output->ObjsLog.Close();
            area.ListingExists = directory->Exists("a.objs.disasm");
            area.Listing = directory->Read("a.objs.disasm");
        };
        EXPECT_EQ(Compile(StartClass() + source, options), u"pass 2 done");
        return area;
    }
};

const char *const Library = "class Lib { public static int F() library \"ab\" method \"f\"; }\n";
// A literal of 14 units reserves 2 * 14 + 18 bytes: the running size goes from 36 to 82.
const char *const Literal = "class Text { public static int G() { string s = \"abcdefghijklmn\"; return (0); } }\n";

TEST_F(ObjectsArea, TheTablesFillTheLastBytesAfterTheLiteralRoomRoundedUp) {
    const struct {
        const char *Name;
        std::string Source;
        int Limit, Size;
    } cases[] = {
        {"nothing but the prebuilt objects", "", 36, 36},
        {"tables of 26 and 28 bytes", Library, 36, 92},
        {"a literal ending at 82", Literal, 84, 84},
        {"both", std::string(Literal) + Library, 84, 140},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const Area area = Allocate(c.Source);
        EXPECT_EQ(area.Limit, c.Limit);
        EXPECT_EQ(area.Size, c.Size);
        EXPECT_EQ(area.Fill, 36);  // literals are placed by pass 2, from the end of the prebuilt objects
        EXPECT_TRUE(area.Zeroed);
        EXPECT_FALSE(area.ListingExists);
    }
}

TEST_F(ObjectsArea, TheListingShowsThePrebuiltObjectsFromBothEnds) {
    Area area = Allocate("", KSources::WRITEDISASM);
    EXPECT_EQ(area.Listing, ListingBytes({"// Assembly part 3", ":0  -36  ExceptionForBreak",
                                          ":12  -24  ExceptionForContinue", ":24  -12  ExceptionReturn"}));
    area = Allocate(Library, KSources::WRITEDISASM);
    EXPECT_EQ(area.Listing, ListingBytes({"// Assembly part 3", ":0  -92  ExceptionForBreak",
                                          ":12  -80  ExceptionForContinue", ":24  -68  ExceptionReturn"}));
    EXPECT_EQ(area.Size, 92);
}

}  // namespace
