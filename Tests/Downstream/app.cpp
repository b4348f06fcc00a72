// Reads a native scene file and writes it as OBJ, through the installed
// library only: app IN.nox OUT (OUT without extension; OUT.obj and OUT.mtl).
#include "Ilvo7Parser.h"
#include "NoxFromNoxTranslator.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "export/obj/NoxToObjTranslator.h"
#include "native_export/NoxWriteAction.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    NoxSceneGraph scene;
    NoxFromNoxTranslator builder(scene);
    Ilvo7Parser parser(builder);
    if (!parser.parseFile(argv[1])) {
        std::fputs(parser.getErrorMessage(), stderr);
        return 1;
    }
    NoxToObjTranslator writer;
    if (!writer.openFile(argv[2], ".obj", nullptr, "wb", false))
        return 1;
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(&writer);
    PyxString base(argv[2]);
    const bool walked = action.apply(base);
    if (!writer.finishFile() || !walked)
        return 1;
    NoxSceneDump::Counts counts;
    NoxSceneDump::describe(scene, &counts);
    std::printf("shapes=%d\n", counts.shapes);
    return 0;
}
