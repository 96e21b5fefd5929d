/*
 * Turns a meter's answers into family, model and modification codes, and into the texts shown for
 * them. ClassifyDevId matches the identity text against the family registry's marks. ModelCodes386
 * in the session then applies ClockMarkModel, ApplyTimerMark and ApplyTVersionMark in turn to one
 * ModelCodes value, so a later mark can override an earlier one. ReadingText builds its log line
 * from the family's own text, or else from the codes.
 */
#include "reading/Identify.h"

#include "archive/Families.h"
#include "archive/Family.h"

namespace kelvo {

// A text carrying marks of several families gets the first one in AllFamilies() order, and null
// marks are skipped. With old386 on, any text no family claims gives 386 instead of 0, even an
// empty one.
uint16_t ClassifyDevId(const QString &id, bool old386)
{
    // First match wins, in the registry's order of families.
    for (const FamilyDescriptor *f : AllFamilies())
        for (const char *mark : f->idMarks)
            if (mark && id.contains(QLatin1String(mark)))
                return uint16_t(f->devType);
    return old386 ? uint16_t(DevType386) : 0;
}

bool IsAdapterId(const QString &id) { return id.contains(QLatin1String("UNV")); }

uint8_t ClockMarkModel(const uint8_t clk[4])
{
    return (clk[0] == 0x86 && clk[1] == 0x55 && clk[2] == 0x03 && clk[3] == 0x00) ? 3 : 0;
}

void ApplyTimerMark(ModelCodes &c, uint8_t b32, uint8_t b35)
{
    // b35 picks the table. With 0, the model is always 3 and mod changes only for b32 17, 18 or
    // 20. With 1, b32 maps to a model; for example, 4 gives model 5. Any other b35 or unlisted b32
    // leaves c as it was.
    if (b35 == 0) {
        c.model = 3;
        if (b32 == 17)
            c.mod = 61;
        else if (b32 == 18)
            c.mod = 62;
        else if (b32 == 20)
            c.mod = 72;
    } else if (b35 == 1) {
        switch (b32) {
        case 0: c.model = 7; break;
        case 1: c.model = 8; break;
        case 2: c.model = 9; break;
        case 3: c.model = 6; break;
        case 4: c.model = 5; break;
        case 17: c.model = 3; break;
        case 18: c.model = 4; c.mod = 41; break;
        default: break;
        }
    }
}

// Any nonzero b35 takes the second branch here. b32 18 with b35 0 gives model 4 and mod 62, where
// ApplyTimerMark gave model 3.
void ApplyTVersionMark(ModelCodes &c, uint8_t b32, uint8_t b35)
{
    if (b35 == 0) {
        if (b32 == 17) { c.model = 3; c.mod = 61; }
        else if (b32 == 18) { c.model = 4; c.mod = 62; }
        else if (b32 == 20) { c.model = 4; c.mod = 72; }
    } else {
        if (b32 == 17) { c.model = 3; c.mod = 41; }
        else if (b32 == 18) { c.model = 4; c.mod = 41; }
    }
}

QString IdentFailureDetail(const QString &lastErrorStr, const QString &id, bool stopped)
{
    // A stop outranks a recorded link error, which outranks an unrecognised text. An identity text
    // of only spaces counts as no answer.
    if (stopped)
        return QStringLiteral("Прервано пользователем");
    if (!lastErrorStr.isEmpty())
        return lastErrorStr;
    if (!id.trimmed().isEmpty())
        return QStringLiteral("неизвестный тип прибора \"%1\"").arg(id.trimmed());
    return QStringLiteral("прибор не ответил");
}

QString ReadingText(uint16_t devType, const ModelCodes &c)
{
    // A family's own text wins. Otherwise a nonzero mod decides before model: mod 61 gets its own
    // text even with model 3, and an unlisted mod such as 50 gets the plain text. Only mod 0
    // reaches the model switch.
    if (const FamilyDescriptor *f = FamilyOf(devType); f && f->readingText)
        return QString::fromUtf16(f->readingText);
    switch (c.mod) {
    case 41: return QStringLiteral("Чтение данных (ФЛК--382)");
    case 61: return QStringLiteral("Чтение данных (КЕЛВО-386/1)");
    case 62: return QStringLiteral("Чтение данных (КЕЛВО-386/2)");
    case 72: return QStringLiteral("Чтение данных (ЖДК-09.07)");
    case 0: break;
    default: return QStringLiteral("Чтение данных");
    }
    switch (c.model) {
    case 0: case 1: case 2: return QStringLiteral("Чтение данных (ФЛК-386)");
    case 3: return QStringLiteral("Чтение данных (ФЛК-386/300)");
    case 5: return QStringLiteral("Чтение данных (ФЛК-382/8)");
    case 6: return QStringLiteral("Чтение данных (ФЛК-382/6)");
    default: return QStringLiteral("Чтение данных");
    }
}

} // namespace kelvo
