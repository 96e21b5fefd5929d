/*
 * Maps the window's destination setting to an enum and builds the fixed log texts the exporters
 * write. Each function is a pure value or string builder with no shared state.
 */
#include "reports/ReportTypes.h"

#include <QDir>

namespace kelvo {

ReportDestination DestinationFromSetting(int printer)
{
    // Any value other than 0 or 1, negatives included, yields File.
    return printer == 0 ? ReportDestination::Screen
           : printer == 1 ? ReportDestination::Printer
                          : ReportDestination::File;
}

QString ReportDoneText(const QString &path)
{
    return QStringLiteral("Создание отчета успешно завершено: ") + QDir::toNativeSeparators(path);
}

QString NoRecordsText()
{
    return QStringLiteral("Нет записей за выбранный период");
}

QString UnknownSystemKindText(int kind)
{
    return QStringLiteral("неизвестный тип системы %1").arg(kind);
}

QString ReportErrorText(const QString &message)
{
    return QStringLiteral("Ошибка: [E]") + message;
}

QString FileOpenErrorText(const QString &path)
{
    return QStringLiteral("Ошибка открытия файла \"") + path + QLatin1Char('"');
}

} // namespace kelvo
