// Writes a small clear-text and binary native header with one record and
// reads it back: the library's file layer end to end.
#include "IlvoFile.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string base = argc > 1 ? argv[1] : "example";
    for (bool clear : {false, true}) {
        IlvoFile out;
        const std::string name = base + (clear ? "-text" : "-binary");
        if (!out.openFile(name.c_str(), "nox", nullptr, "wb", clear)) {
            std::fprintf(stderr, "cannot write %s.nox\n", name.c_str());
            return 1;
        }
        out.writeWholeString("ILVO");
        if (clear)
            out.writeWholeString("CLEARTXT");
        out.writeInt(710);
        {
            IlvoRecordScope rec(out, "LAYERU2 ");
            out.writeNameUnicode(u"Layer 0");
            out.writeInt(1);
            out.writeInt(0);
        }
        out.writeTag("EOF     ");
        const bool failed = out.hasWriteError();
        out.closeFile();
        if (failed)
            return 1;

        IlvoFile in;
        if (!in.openFile(name.c_str(), "nox", nullptr, "rb", false) || !in.readHeader()) {
            std::fprintf(stderr, "cannot read %s.nox\n", name.c_str());
            return 1;
        }
        const int version = in.readInt();
        char tag[9] = {};
        in.readTag(tag);
        if (!in.isClearText())
            in.readInt(); // record size
        KString layer;
        in.readNameUnicode(layer);
        std::printf("%s.nox: %s, version %d, first record \"%s\" naming \"%s\"\n", name.c_str(),
                    in.isClearText() ? "clear text" : "binary", version, tag, layer.toUtf8().c_str());
    }
    return 0;
}
