#include "reports/ReportTypes.h"

namespace kelvo {

ReportDestination DestinationFromSetting(int printer)
{
    return printer == 0 ? ReportDestination::Screen
           : printer == 1 ? ReportDestination::Printer
                          : ReportDestination::File;
}

QString ReportDoneText()
{
    return QStringLiteral("Создание отчета успешно завершено");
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
