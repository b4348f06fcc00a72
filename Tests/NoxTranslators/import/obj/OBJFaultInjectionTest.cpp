// The shared damaged variants of a rich OBJ fixture (every truncation, every
// byte set to +1, -1, 0 and 0xFF, lines cut and numbers made huge) read
// without a crash, and whatever is replayed keeps its indices within their
// lists (the recording format checks each face set; the import of the same
// variants into the scene is checked in NoxFromOBJTranslatorTest).
#include "DamagedVariants.h"
#include "ObjTestUtil.h"

#include <gtest/gtest.h>

namespace {

const std::string kRich = "mtllib m.mtl\n"
                          "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 1\nv 2 1 0\nv 0 2 0\nv 1 2 0\nv 2 2 0 0.5\n"
                          "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n"
                          "vp 0.1 0.1\nvp 0.9 0.1\nvp 0.9 0.9\nvp 0.5 0.5 2\n"
                          "g a b\nusemtl red\nf 1/1/1 2/2/1 5/3/1\nf 1//1 5//1 \\\n 4//1\nusemtl blue\nf -1 -2 -3\n"
                          "g c\nl 1 2 3\np 4 5\no named\n"
                          "cstype rat bspline\ndeg 1\ncurv2 1 2 3 1\nparm u 0 0 1 2 3 3\nend\n"
                          "curv 0 1 1 2 3\nparm u 0 0 0.5 1 1\nend\n"
                          "deg 2 2\nsurf 0 1 0 1 1 2 3 4 5 6 7 8 9\nparm u 0 0 0 1 1 1\nparm v 0 0 0 1 1 1\n"
                          "trim 0 3 1\nhole 0 3 -1\nend\n";
const std::string kMtl = "newmtl red\nKd 1 0 0\nillum 2\nnewmtl blue\nKd 0 0 1\nmap_Kd b.png\n";

TEST(ObjFaultInjection, EveryDamagedVariant)
{
    objtest::Files files;
    files.write("m.mtl", kMtl);
    const std::string dir = files.dir.string();
    noxtest::DamagedVariantOptions options;
    options.textEdits = true;
    options.hugeCounts = false; // binary counts: the text edits put huge numbers in
    noxtest::forEachDamagedVariant(
        kRich,
        [&](const noxtest::DamagedVariant& v) {
            RecordingOBJFormat format;
            format.recordGeometry = false;
            OBJParser parser(format);
            parser.parseBuffer(v.bytes, dir.c_str(), true, false, false);
        },
        options);
}

} // namespace
