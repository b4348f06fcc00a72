#include "DwgHeaderVars.h"

#include <cstring>

namespace dwg {

namespace {

using C = HeaderCode;

// Names ending in _14 or _2000 are variables that both releases carry, at
// different places or in different codes.
constexpr HeaderVar kVars[] = {
    {"UNKNOWN_BD1", C::kBD, kInAll, 412148564080.0},
    {"UNKNOWN_BD2", C::kBD, kInAll, 1.0},
    {"UNKNOWN_BD3", C::kBD, kInAll, 1.0},
    {"UNKNOWN_BD4", C::kBD, kInAll, 1.0},
    {"UNKNOWN_TV1", C::kTV, kInAll, 0.0},
    {"UNKNOWN_TV2", C::kTV, kInAll, 0.0},
    {"UNKNOWN_TV3", C::kTV, kInAll, 0.0},
    {"UNKNOWN_TV4", C::kTV, kInAll, 0.0},
    {"UNKNOWN_BL1", C::kBL, kInAll, 24.0},
    {"UNKNOWN_BL2", C::kBL, kInAll, 0.0},
    {"UNKNOWN_BS1", C::kBS, kInR13R14, 0.0},
    {"CURRENT_VIEWPORT", C::kH, kInAll, 0.0},
    {"DIMASO", C::kB, kInAll, 1.0},
    {"DIMSHO", C::kB, kInAll, 1.0},
    {"DIMSAV", C::kB, kInR13R14, 0.0},
    {"PLINEGEN", C::kB, kInAll, 0.0},
    {"ORTHOMODE", C::kB, kInAll, 0.0},
    {"REGENMODE", C::kB, kInAll, 1.0},
    {"FILLMODE", C::kB, kInAll, 1.0},
    {"QTEXTMODE", C::kB, kInAll, 0.0},
    {"PSLTSCALE", C::kB, kInAll, 1.0},
    {"LIMCHECK", C::kB, kInAll, 0.0},
    {"BLIPMODE", C::kB, kInR13R14, 0.0},
    {"USRTIMER", C::kB, kInAll, 1.0},
    {"SKPOLY", C::kB, kInAll, 0.0},
    {"ANGDIR", C::kB, kInAll, 0.0},
    {"SPLFRAME", C::kB, kInAll, 0.0},
    {"ATTREQ", C::kB, kInR13R14, 1.0},
    {"ATTDIA", C::kB, kInR13R14, 0.0},
    {"MIRRTEXT", C::kB, kInAll, 1.0},
    {"WORLDVIEW", C::kB, kInAll, 1.0},
    {"WIREFRAME", C::kB, kInR13R14, 0.0},
    {"TILEMODE", C::kB, kInAll, 1.0},
    {"PLIMCHECK", C::kB, kInAll, 0.0},
    {"VISRETAIN", C::kB, kInAll, 1.0},
    {"DELOBJ", C::kB, kInR13R14, 1.0},
    {"DISPSILH", C::kB, kInAll, 0.0},
    {"PELLIPSE", C::kB, kInAll, 0.0},
    {"PROXYGRAPHICS", C::kBS, kInAll, 1.0},
    {"DRAGMODE", C::kBS, kInR13R14, 2.0},
    {"TREEDEPTH", C::kBS, kInAll, 3020.0},
    {"LUNITS", C::kBS, kInAll, 2.0},
    {"LUPREC", C::kBS, kInAll, 4.0},
    {"AUNITS", C::kBS, kInAll, 0.0},
    {"AUPREC", C::kBS, kInAll, 0.0},
    {"OSMODE", C::kBS, kInR13R14, 0.0},
    {"ATTMODE", C::kBS, kInAll, 1.0},
    {"COORDS", C::kBS, kInR13R14, 1.0},
    {"PDMODE", C::kBS, kInAll, 0.0},
    {"PICKSTYLE", C::kBS, kInR13R14, 1.0},
    {"USERI1", C::kBS, kInAll, 0.0},
    {"USERI2", C::kBS, kInAll, 0.0},
    {"USERI3", C::kBS, kInAll, 0.0},
    {"USERI4", C::kBS, kInAll, 0.0},
    {"USERI5", C::kBS, kInAll, 0.0},
    {"SPLINESEGS", C::kBS, kInAll, 8.0},
    {"SURFU", C::kBS, kInAll, 6.0},
    {"SURFV", C::kBS, kInAll, 6.0},
    {"SURFTYPE", C::kBS, kInAll, 6.0},
    {"SURFTAB1", C::kBS, kInAll, 6.0},
    {"SURFTAB2", C::kBS, kInAll, 6.0},
    {"SPLINETYPE", C::kBS, kInAll, 6.0},
    {"SHADEDGE", C::kBS, kInAll, 3.0},
    {"SHADEDIF", C::kBS, kInAll, 70.0},
    {"UNITMODE", C::kBS, kInAll, 0.0},
    {"MAXACTVP", C::kBS, kInAll, 48.0},
    {"ISOLINES", C::kBS, kInAll, 4.0},
    {"CMLJUST", C::kBS, kInAll, 0.0},
    {"TEXTQLTY", C::kBS, kInAll, 50.0},
    {"LTSCALE", C::kBD, kInAll, 1.0},
    {"TEXTSIZE", C::kBD, kInAll, 0.2},
    {"TRACEWID", C::kBD, kInAll, 0.05},
    {"SKETCHINC", C::kBD, kInAll, 0.1},
    {"FILLETRAD", C::kBD, kInAll, 0.0},
    {"THICKNESS", C::kBD, kInAll, 0.0},
    {"ANGBASE", C::kBD, kInAll, 0.0},
    {"PDSIZE", C::kBD, kInAll, 0.0},
    {"PLINEWID", C::kBD, kInAll, 0.0},
    {"USERR1", C::kBD, kInAll, 0.0},
    {"USERR2", C::kBD, kInAll, 0.0},
    {"USERR3", C::kBD, kInAll, 0.0},
    {"USERR4", C::kBD, kInAll, 0.0},
    {"USERR5", C::kBD, kInAll, 0.0},
    {"CHAMFERA", C::kBD, kInAll, 0.0},
    {"CHAMFERB", C::kBD, kInAll, 0.0},
    {"CHAMFERC", C::kBD, kInAll, 0.0},
    {"CHAMFERD", C::kBD, kInAll, 0.0},
    {"FACETRES", C::kBD, kInAll, 0.5},
    {"CMLSCALE", C::kBD, kInAll, 1.0},
    {"CELTSCALE", C::kBD, kInAll, 1.0},
    {"MENUNAME", C::kTV, kInAll, 0.0},
    {"TDCREATE_DAY", C::kBL, kInAll, 2451545.0},
    {"TDCREATE_MS", C::kBL, kInAll, 0.0},
    {"TDUPDATE_DAY", C::kBL, kInAll, 2451545.0},
    {"TDUPDATE_MS", C::kBL, kInAll, 0.0},
    {"TDINDWG_DAYS", C::kBL, kInAll, 0.0},
    {"TDINDWG_MS", C::kBL, kInAll, 0.0},
    {"TDUSRTIMER_DAYS", C::kBL, kInAll, 0.0},
    {"TDUSRTIMER_MS", C::kBL, kInAll, 0.0},
    {"CECOLOR", C::kCMC, kInAll, 256.0},
    {"HANDSEED", C::kH, kInAll, 0.0},
    {"CLAYER", C::kH, kInAll, 0.0},
    {"TEXTSTYLE", C::kH, kInAll, 0.0},
    {"CELTYPE", C::kH, kInAll, 0.0},
    {"DIMSTYLE", C::kH, kInAll, 0.0},
    {"CMLSTYLE", C::kH, kInAll, 0.0},
    {"PSVPSCALE", C::kBD, kInR2000, 0.0},
    {"P_INSBASE", C::k3BD, kInAll, 0.0},
    {"P_EXTMIN", C::k3BD, kInAll, 0.0},
    {"P_EXTMAX", C::k3BD, kInAll, 0.0},
    {"P_LIMMIN", C::k2RD, kInAll, 0.0},
    {"P_LIMMAX", C::k2RD, kInAll, 0.0},
    {"P_ELEVATION", C::kBD, kInAll, 0.0},
    {"P_UCSORG", C::k3BD, kInAll, 0.0},
    {"P_UCSXDIR", C::k3BD, kInAll, 0.0},
    {"P_UCSYDIR", C::k3BD, kInAll, 0.0},
    {"P_UCSNAME", C::kH, kInAll, 0.0},
    {"PUCSORTHOREF", C::kH, kInR2000, 0.0},
    {"PUCSORTHOVIEW", C::kBS, kInR2000, 0.0},
    {"PUCSBASE", C::kH, kInR2000, 0.0},
    {"PUCSORGTOP", C::k3BD, kInR2000, 0.0},
    {"PUCSORGBOTTOM", C::k3BD, kInR2000, 0.0},
    {"PUCSORGLEFT", C::k3BD, kInR2000, 0.0},
    {"PUCSORGRIGHT", C::k3BD, kInR2000, 0.0},
    {"PUCSORGFRONT", C::k3BD, kInR2000, 0.0},
    {"PUCSORGBACK", C::k3BD, kInR2000, 0.0},
    {"INSBASE", C::k3BD, kInAll, 0.0},
    {"EXTMIN", C::k3BD, kInAll, 0.0},
    {"EXTMAX", C::k3BD, kInAll, 0.0},
    {"LIMMIN", C::k2RD, kInAll, 0.0},
    {"LIMMAX", C::k2RD, kInAll, 0.0},
    {"ELEVATION", C::kBD, kInAll, 0.0},
    {"UCSORG", C::k3BD, kInAll, 0.0},
    {"UCSXDIR", C::k3BD, kInAll, 0.0},
    {"UCSYDIR", C::k3BD, kInAll, 0.0},
    {"UCSNAME", C::kH, kInAll, 0.0},
    {"UCSORTHOREF", C::kH, kInR2000, 0.0},
    {"UCSORTHOVIEW", C::kBS, kInR2000, 0.0},
    {"UCSBASE", C::kH, kInR2000, 0.0},
    {"UCSORGTOP", C::k3BD, kInR2000, 0.0},
    {"UCSORGBOTTOM", C::k3BD, kInR2000, 0.0},
    {"UCSORGLEFT", C::k3BD, kInR2000, 0.0},
    {"UCSORGRIGHT", C::k3BD, kInR2000, 0.0},
    {"UCSORGFRONT", C::k3BD, kInR2000, 0.0},
    {"UCSORGBACK", C::k3BD, kInR2000, 0.0},
    {"DIMPOST_2000", C::kTV, kInR2000, 0.0},
    {"DIMAPOST_2000", C::kTV, kInR2000, 0.0},
    {"DIMTOL_14", C::kB, kInR13R14, 0.0},
    {"DIMLIM_14", C::kB, kInR13R14, 0.0},
    {"DIMTIH_14", C::kB, kInR13R14, 1.0},
    {"DIMTOH_14", C::kB, kInR13R14, 1.0},
    {"DIMSE1_14", C::kB, kInR13R14, 0.0},
    {"DIMSE2_14", C::kB, kInR13R14, 0.0},
    {"DIMALT_14", C::kB, kInR13R14, 0.0},
    {"DIMTOFL_14", C::kB, kInR13R14, 0.0},
    {"DIMSAH_14", C::kB, kInR13R14, 0.0},
    {"DIMTIX_14", C::kB, kInR13R14, 0.0},
    {"DIMSOXD_14", C::kB, kInR13R14, 0.0},
    {"DIMALTD_14", C::kRC, kInR13R14, 2.0},
    {"DIMZIN_14", C::kRC, kInR13R14, 0.0},
    {"DIMSD1_14", C::kB, kInR13R14, 0.0},
    {"DIMSD2_14", C::kB, kInR13R14, 0.0},
    {"DIMTOLJ_14", C::kRC, kInR13R14, 1.0},
    {"DIMJUST_14", C::kRC, kInR13R14, 0.0},
    {"DIMFIT_14", C::kRC, kInR13R14, 3.0},
    {"DIMUPT_14", C::kB, kInR13R14, 0.0},
    {"DIMTZIN_14", C::kRC, kInR13R14, 0.0},
    {"DIMALTZ_14", C::kRC, kInR13R14, 0.0},
    {"DIMALTTZ_14", C::kRC, kInR13R14, 0.0},
    {"DIMTAD_14", C::kRC, kInR13R14, 0.0},
    {"DIMUNIT_14", C::kBS, kInR13R14, 2.0},
    {"DIMAUNIT_14", C::kBS, kInR13R14, 0.0},
    {"DIMDEC_14", C::kBS, kInR13R14, 4.0},
    {"DIMTDEC_14", C::kBS, kInR13R14, 4.0},
    {"DIMALTU_14", C::kBS, kInR13R14, 2.0},
    {"DIMALTTD_14", C::kBS, kInR13R14, 2.0},
    {"DIMTXSTY_14", C::kH, kInR13R14, 0.0},
    {"DIMSCALE", C::kBD, kInAll, 1.0},
    {"DIMASZ", C::kBD, kInAll, 0.18},
    {"DIMEXO", C::kBD, kInAll, 0.0625},
    {"DIMDLI", C::kBD, kInAll, 0.38},
    {"DIMEXE", C::kBD, kInAll, 0.18},
    {"DIMRND", C::kBD, kInAll, 0.0},
    {"DIMDLE", C::kBD, kInAll, 0.0},
    {"DIMTP", C::kBD, kInAll, 0.0},
    {"DIMTM", C::kBD, kInAll, 0.0},
    {"DIMTOL", C::kB, kInR2000, 0.0},
    {"DIMLIM", C::kB, kInR2000, 0.0},
    {"DIMTIH", C::kB, kInR2000, 1.0},
    {"DIMTOH", C::kB, kInR2000, 1.0},
    {"DIMSE1", C::kB, kInR2000, 0.0},
    {"DIMSE2", C::kB, kInR2000, 0.0},
    {"DIMTAD", C::kBS, kInR2000, 0.0},
    {"DIMZIN", C::kBS, kInR2000, 0.0},
    {"DIMAZIN", C::kBS, kInR2000, 0.0},
    {"DIMTXT", C::kBD, kInAll, 0.18},
    {"DIMCEN", C::kBD, kInAll, 0.09},
    {"DIMTSZ", C::kBD, kInAll, 0.0},
    {"DIMALTF", C::kBD, kInAll, 25.4},
    {"DIMLFAC", C::kBD, kInAll, 1.0},
    {"DIMTVP", C::kBD, kInAll, 0.0},
    {"DIMTFAC", C::kBD, kInAll, 1.0},
    {"DIMGAP", C::kBD, kInAll, 0.09},
    {"DIMPOST_14", C::kTV, kInR13R14, 0.0},
    {"DIMAPOST_14", C::kTV, kInR13R14, 0.0},
    {"DIMBLK_14", C::kTV, kInR13R14, 0.0},
    {"DIMBLK1_14", C::kTV, kInR13R14, 0.0},
    {"DIMBLK2_14", C::kTV, kInR13R14, 0.0},
    {"DIMALTRND", C::kBD, kInR2000, 0.0},
    {"DIMALT", C::kB, kInR2000, 0.0},
    {"DIMALTD", C::kBS, kInR2000, 2.0},
    {"DIMTOFL", C::kB, kInR2000, 0.0},
    {"DIMSAH", C::kB, kInR2000, 0.0},
    {"DIMTIX", C::kB, kInR2000, 0.0},
    {"DIMSOXD", C::kB, kInR2000, 0.0},
    {"DIMCLRD", C::kCMC, kInAll, 0.0},
    {"DIMCLRE", C::kCMC, kInAll, 0.0},
    {"DIMCLRT", C::kCMC, kInAll, 0.0},
    {"DIMADEC", C::kBS, kInR2000, 0.0},
    {"DIMDEC", C::kBS, kInR2000, 4.0},
    {"DIMTDEC", C::kBS, kInR2000, 4.0},
    {"DIMALTU", C::kBS, kInR2000, 2.0},
    {"DIMALTTD", C::kBS, kInR2000, 2.0},
    {"DIMAUNIT", C::kBS, kInR2000, 0.0},
    {"DIMFRAC", C::kBS, kInR2000, 0.0},
    {"DIMLUNIT", C::kBS, kInR2000, 2.0},
    {"DIMDSEP", C::kBS, kInR2000, 46.0},
    {"DIMTMOVE", C::kBS, kInR2000, 0.0},
    {"DIMJUST", C::kBS, kInR2000, 0.0},
    {"DIMSD1", C::kB, kInR2000, 0.0},
    {"DIMSD2", C::kB, kInR2000, 0.0},
    {"DIMTOLJ", C::kBS, kInR2000, 1.0},
    {"DIMTZIN", C::kBS, kInR2000, 0.0},
    {"DIMALTZ", C::kBS, kInR2000, 0.0},
    {"DIMALTTZ", C::kBS, kInR2000, 0.0},
    {"DIMUPT", C::kB, kInR2000, 0.0},
    {"DIMATFIT", C::kBS, kInR2000, 3.0},
    {"DIMTXSTY", C::kH, kInR2000, 0.0},
    {"DIMLDRBLK", C::kH, kInR2000, 0.0},
    {"DIMBLK", C::kH, kInR2000, 0.0},
    {"DIMBLK1", C::kH, kInR2000, 0.0},
    {"DIMBLK2", C::kH, kInR2000, 0.0},
    {"DIMLWD", C::kBS, kInR2000, 65534.0},
    {"DIMLWE", C::kBS, kInR2000, 65534.0},
    {"BLOCK_CONTROL", C::kH, kInAll, 0.0},
    {"LAYER_CONTROL", C::kH, kInAll, 0.0},
    {"STYLE_CONTROL", C::kH, kInAll, 0.0},
    {"LTYPE_CONTROL", C::kH, kInAll, 0.0},
    {"VIEW_CONTROL", C::kH, kInAll, 0.0},
    {"UCS_CONTROL", C::kH, kInAll, 0.0},
    {"VPORT_CONTROL", C::kH, kInAll, 0.0},
    {"APPID_CONTROL", C::kH, kInAll, 0.0},
    {"DIMSTYLE_CONTROL", C::kH, kInAll, 0.0},
    {"VPENTHDR_CONTROL", C::kH, kInAll, 0.0},
    {"DICTIONARY_ACAD_GROUP", C::kH, kInAll, 0.0},
    {"DICTIONARY_ACAD_MLINESTYLE", C::kH, kInAll, 0.0},
    {"DICTIONARY_NAMED_OBJECTS", C::kH, kInAll, 0.0},
    {"TSTACKALIGN", C::kBS, kInR2000, 1.0},
    {"TSTACKSIZE", C::kBS, kInR2000, 70.0},
    {"HYPERLINKBASE", C::kTV, kInR2000, 0.0},
    {"STYLESHEET", C::kTV, kInR2000, 0.0},
    {"DICTIONARY_LAYOUTS", C::kH, kInR2000, 0.0},
    {"DICTIONARY_PLOTSETTINGS", C::kH, kInR2000, 0.0},
    {"DICTIONARY_PLOTSTYLES", C::kH, kInR2000, 0.0},
    {"FLAGS", C::kBL, kInR2000, 0.0},
    {"INSUNITS", C::kBS, kInR2000, 0.0},
    {"CEPSNTYPE", C::kBS, kInR2000, 0.0},
    {"CPSNID", C::kHIfPlotStyleByHandle, kInR2000, 0.0},
    {"FINGERPRINTGUID", C::kTV, kInR2000, 0.0},
    {"VERSIONGUID", C::kTV, kInR2000, 0.0},
    {"BLOCK_RECORD_PAPER_SPACE", C::kH, kInAll, 0.0},
    {"BLOCK_RECORD_MODEL_SPACE", C::kH, kInAll, 0.0},
    {"LTYPE_BYLAYER", C::kH, kInAll, 0.0},
    {"LTYPE_BYBLOCK", C::kH, kInAll, 0.0},
    {"LTYPE_CONTINUOUS", C::kH, kInAll, 0.0},
    {"UNKNOWN_TAIL1", C::kBS, kInAll, 0.0},
    {"UNKNOWN_TAIL2", C::kBS, kInAll, 0.0},
    {"UNKNOWN_TAIL3", C::kBS, kInAll, 0.0},
    {"UNKNOWN_TAIL4", C::kBS, kInAll, 0.0},

};

bool inRelease(const HeaderVar& v, bool r2000)
{
    return (v.releases & (r2000 ? kInR2000 : kInR13R14)) != 0;
}

} // namespace

const HeaderVar* headerVars(std::size_t& count)
{
    count = sizeof kVars / sizeof kVars[0];
    return kVars;
}

bool readHeaderVars(BitReader& bits, bool r2000, HeaderValues& out)
{
    std::string text;
    unsigned plotStyleType = 0;
    for (const HeaderVar& v : kVars) {
        if (!inRelease(v, r2000))
            continue;
        switch (v.code) {
        case C::kB: bits.readB(); break;
        case C::kBS: {
            const unsigned s = bits.readBS();
            if (std::strcmp(v.name, "INSUNITS") == 0)
                out.insUnits = int(s);
            else if (std::strcmp(v.name, "CEPSNTYPE") == 0)
                plotStyleType = s;
            break;
        }
        case C::kBL: bits.readBL(); break;
        case C::kBD: bits.readBD(); break;
        case C::kRC: bits.readRC(); break;
        case C::k2RD: {
            double x, y;
            bits.read2RD(x, y);
            break;
        }
        case C::k3BD: {
            const Point3 p = bits.read3BD();
            if (std::strcmp(v.name, "EXTMIN") == 0)
                out.extMin = p;
            else if (std::strcmp(v.name, "EXTMAX") == 0)
                out.extMax = p;
            break;
        }
        case C::kTV: bits.readTV(text); break;
        case C::kCMC: bits.readCMC(); break;
        case C::kHIfPlotStyleByHandle:
            if (plotStyleType != 3)
                break;
            [[fallthrough]];
        case C::kH: {
            const std::uint64_t h = bits.readH().value;
            if (std::strcmp(v.name, "BLOCK_CONTROL") == 0)
                out.blockControl = h;
            else if (std::strcmp(v.name, "LAYER_CONTROL") == 0)
                out.layerControl = h;
            else if (std::strcmp(v.name, "BLOCK_RECORD_MODEL_SPACE") == 0)
                out.modelSpace = h;
            else if (std::strcmp(v.name, "BLOCK_RECORD_PAPER_SPACE") == 0)
                out.paperSpace = h;
            else if (std::strcmp(v.name, "HANDSEED") == 0)
                out.handSeed = h;
            break;
        }
        }
        if (bits.failed())
            return false;
    }
    return true;
}

void writeHeaderVars(BitWriter& bits, const HeaderSource& source)
{
    for (const HeaderVar& v : kVars) {
        if (!inRelease(v, false))
            continue;
        double number = v.value;
        source.number(v.name, number);
        switch (v.code) {
        case C::kB: bits.writeB(number != 0 ? 1 : 0); break;
        case C::kBS: bits.writeBS(std::uint16_t(number)); break;
        case C::kBL: bits.writeBL(std::uint32_t(number)); break;
        case C::kBD: bits.writeBD(number); break;
        case C::kRC: bits.writeRC(unsigned(number)); break;
        case C::k2RD: {
            Point3 p;
            source.point(v.name, p);
            bits.write2RD(p.x, p.y);
            break;
        }
        case C::k3BD: {
            Point3 p;
            source.point(v.name, p);
            bits.write3BD(p);
            break;
        }
        case C::kTV: bits.writeTV(source.text(v.name)); break;
        case C::kCMC: bits.writeCMC(std::uint16_t(number)); break;
        case C::kHIfPlotStyleByHandle: break;
        case C::kH:
            // The seed is a plain handle value; the rest point at objects.
            bits.writeH(std::strcmp(v.name, "HANDSEED") == 0 ? 0 : 5, source.handle(v.name));
            break;
        }
    }
}

} // namespace dwg
