#include "sim/Synth.h"

#include <QSaveFile>

namespace kelvo::sim {

QStringList synthVariants()
{
    return {QStringLiteral("386-short"), QStringLiteral("386-long"), QStringLiteral("386-kelvo2"),
            QStringLiteral("386-zdk"), QStringLiteral("386-382"), QStringLiteral("382"),
            QStringLiteral("102")};
}

bool synthesize(const QString &variant, quint32 seed, SynthImage &out, QString *error)
{
    Q_UNUSED(seed);
    if (!synthVariants().contains(variant)) {
        if (error)
            *error = QStringLiteral("Неизвестный вариант: %1").arg(variant);
        return false;
    }
    out.archive = QByteArray(1048576, char(0xFF));
    out.timer = QByteArray(8192, char(0));
    out.devType = 0;
    out.extension.clear();
    return true;
}

bool writeStatFile(const SynthImage &img, const QString &path, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось создать файл %1: %2").arg(path, f.errorString());
        return false;
    }
    f.write(img.archive);
    f.write(img.timer);
    if (!f.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace kelvo::sim
