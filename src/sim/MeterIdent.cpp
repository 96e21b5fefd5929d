/*
 * Reproduces how a reading program classifies a meter from its identity answers, and searches for
 * answers that make it classify a simulated meter as a chosen model. familyOfIdent maps identity
 * text to a family code, and identify386 derives model and modification codes for family 386.
 * chooseIdent386 runs identify386 over candidate inputs until the codes match. defaultIdent gives
 * an identity text that familyOfIdent maps back to the same family.
 */
#include "sim/MeterIdent.h"

#include <vector>

namespace kelvo::sim {

const unsigned char kClockMark[4] = {0x86, 0x55, 0x03, 0x00};

int familyOfIdent(const QByteArray &identIn)
{
    // Matching ignores case.
    const QByteArray ident = identIn.toUpper();
    // Order matters here: the family-102 default text also contains the family-382 marker, so the
    // longer marker must be tested first.
    if (ident.contains("382-1"))
        return 102;
    if (ident.contains("FLK-382"))
        return 382;
    if (ident.contains("386") || ident.contains("QVK-382") || ident.contains("ZDK07B"))
        return 386;
    return 0;
}

void identify386(const QByteArray &clockMark, const QByteArray &softVerIn, quint8 b32, quint8 b35,
                 int &model, int &modif)
{
    // Later steps overwrite earlier results. For example, version "v8.01" with b35 = 1 and b32 = 3
    // gets 6 from the table and stays 6 after the "v8" step.
    model = 0;
    modif = 0;
    if (clockMark == QByteArray(reinterpret_cast<const char *>(kClockMark), 4))
        model = 3;
    const QByteArray ver = softVerIn.toLower();
    // With no version text only the clock mark counts, giving model 3 with the mark and 0 without
    // it.
    if (ver.isEmpty())
        return;
    if (ver.contains("v7"))
        model = 5;
    // b35 = 0 forces model 3 whatever the version said. b32 then picks the modification, and other
    // b32 values leave it 0.
    if (b35 == 0) {
        model = 3;
        if (b32 == 17)
            modif = 61;
        else if (b32 == 18)
            modif = 62;
        else if (b32 == 20)
            modif = 72;
    } else if (b35 == 1) {
        switch (b32) {
        case 0: model = 7; break;
        case 1: model = 8; break;
        case 2: model = 9; break;
        case 3: model = 6; break;
        case 4: model = 5; break;
        case 17: model = 3; break;
        case 18: model = 4; modif = 41; break;
        default: break;
        }
    }
    if (ver.contains("v8"))
        model = 6;
    // Any 't' in the version overrides again. For example, "v7.02t" with b35 = 0 and b32 = 20 ends
    // as model 4, modification 72.
    if (ver.contains('t')) {
        if (b35 == 0) {
            if (b32 == 17) { model = 3; modif = 61; }
            else if (b32 == 18) { model = 4; modif = 62; }
            else if (b32 == 20) { model = 4; modif = 72; }
        } else {
            if (b32 == 17) { model = 3; modif = 41; }
            else if (b32 == 18) { model = 4; modif = 41; }
        }
    }
}

bool chooseIdent386(int model, int modif, const QByteArray &imageVer, bool softVerFixed,
                    quint8 b32, quint8 b35, IdentChoice &out)
{
    std::vector<QByteArray> versions;
    // The image's own version is tried first. When the version is fixed it is the only candidate,
    // even if it is empty.
    if (softVerFixed || !imageVer.isEmpty())
        versions.push_back(imageVer);
    if (!softVerFixed) {
        for (const char *v : {"v2.14", "v7.02", "v8.01", "t3.10", "v7.02t", "v8.01t"})
            versions.push_back(QByteArray(v));
    }
    // The image's own byte pair comes first and the pair loop is outermost, so every version and
    // mark combination is tried with unchanged bytes before any byte is altered.
    std::vector<std::pair<quint8, quint8>> pairs{{b32, b35}};
    // Timer bytes 32/35 come last: changing them changes what the reader stores.
    for (auto p : std::initializer_list<std::pair<quint8, quint8>>{
             {5, 2}, {17, 0}, {18, 0}, {20, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {17, 1}, {18, 1}})
        pairs.push_back(p);
    const QByteArray mark(reinterpret_cast<const char *>(kClockMark), 4);
    for (auto [p32, p35] : pairs) {
        for (const QByteArray &v : versions) {
            // The mark setting that already suits the wanted model is tried first: with the mark
            // for model 3, without it otherwise.
            for (bool withMark : {model == 3, model != 3}) {
                int m = 0, c = 0;
                identify386(withMark ? mark : QByteArray(4, 0), v, p32, p35, m, c);
                // The first match wins, and out is left untouched when nothing matches.
                if (m == model && c == modif) {
                    out.softVer = v;
                    out.clockMark = withMark;
                    out.b32 = p32;
                    out.b35 = p35;
                    return true;
                }
            }
        }
    }
    return false;
}

// Within family 386 the modification picks the text. Every result maps back to its family through
// familyOfIdent.
QByteArray defaultIdent(int devType, int modif)
{
    if (devType == 102)
        return "FLK-382-1";
    if (devType == 382)
        return "FLK-382";
    if (modif == 72)
        return "ZDK07B";
    if (modif == 41)
        return "QVK-382";
    return "FLK-386";
}

} // namespace kelvo::sim
