// Every truncation of a rich OBJ fixture, and every byte of it set to +1, -1,
// 0 and 0xFF, reads without a crash, and whatever is replayed keeps its
// indices within their lists (the recording format checks each face set).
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

TEST(ObjFaultInjection, TruncationsAndByteChanges)
{
    objtest::Files files;
    files.write("m.mtl", kMtl);
    auto readOne = [&](const std::string& text) {
        RecordingOBJFormat format;
        format.recordGeometry = false;
        objtest::read(files.write("f.obj", text), true, false, &format);
    };
    for (std::size_t n = 0; n <= kRich.size(); ++n)
        readOne(kRich.substr(0, n));
    for (std::size_t i = 0; i < kRich.size(); ++i)
        for (int change : {1, -1, 0x100, 0xFF}) {
            std::string t = kRich;
            t[i] = change == 0x100 ? '\0' : change == 0xFF ? char(0xFF) : char(t[i] + change);
            readOne(t);
        }
}

} // namespace
