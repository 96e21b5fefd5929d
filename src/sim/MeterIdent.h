#pragma once
// What a reading program concludes from a meter's identity answers, and the
// answers a simulated meter gives so that it is taken for the model it holds.
#include <QByteArray>

namespace kelvo::sim {

// Family code told by an identity text (0: none).
int familyOfIdent(const QByteArray &ident);

// Family 386: model and modification codes from the clock mark (clock 128..131),
// the version text and timer bytes 32 and 35.
void identify386(const QByteArray &clockMark, const QByteArray &softVer, quint8 b32, quint8 b35,
                 int &model, int &modif);

// Chooses the version text, the clock mark and (only when nothing else works)
// timer bytes 32/35 for the wanted codes. softVerFixed: the version stays as given.
// Returns false when no choice gives the codes.
struct IdentChoice
{
    QByteArray softVer;
    bool clockMark = false;
    quint8 b32 = 0, b35 = 0;
};
bool chooseIdent386(int model, int modif, const QByteArray &imageVer, bool softVerFixed,
                    quint8 b32, quint8 b35, IdentChoice &out);

QByteArray defaultIdent(int devType, int modif);

extern const unsigned char kClockMark[4]; // 86 55 03 00

} // namespace kelvo::sim
