// One OBJ file loaded by a peer loader in a program of its own, for
// ObjInfoBench's comparison of whole processes with `nox info`:
//
//   ObjPeerLoad fast_obj|rapidobj file.obj
//
// Prints the faces read; exits 1 when the loader fails, 3 when it is not
// built in (../shared/peers had no copy of it).
#include <cstdio>
#include <cstring>

#if NOX_BENCH_HAVE_FASTOBJ
#include "fast_obj.h"
#endif
#if NOX_BENCH_HAVE_RAPIDOBJ
#include "rapidobj.hpp"
#endif

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ObjPeerLoad fast_obj|rapidobj file.obj\n");
        return 2;
    }
    long faces = -1;
    bool builtIn = false;
#if NOX_BENCH_HAVE_FASTOBJ
    if (std::strcmp(argv[1], "fast_obj") == 0) {
        builtIn = true;
        if (fastObjMesh* m = fast_obj_read(argv[2])) {
            faces = long(m->face_count);
            fast_obj_destroy(m);
        }
    }
#endif
#if NOX_BENCH_HAVE_RAPIDOBJ
    if (std::strcmp(argv[1], "rapidobj") == 0) {
        builtIn = true;
        const rapidobj::Result r = rapidobj::ParseFile(argv[2]);
        if (!r.error) {
            faces = 0;
            for (const auto& shape : r.shapes)
                faces += long(shape.mesh.num_face_vertices.size());
        }
    }
#endif
    if (!builtIn) {
        std::fprintf(stderr, "%s: not built in\n", argv[1]);
        return 3;
    }
    if (faces < 0) {
        std::fprintf(stderr, "%s: cannot load %s\n", argv[1], argv[2]);
        return 1;
    }
    std::printf("%ld faces\n", faces);
    return 0;
}
