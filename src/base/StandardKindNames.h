#pragma once
// Standard names of the heat system kinds 0..15 of the two device families.
// Section "SystemNames" of the settings file overrides each of them; the
// settings take these as defaults, the family tables get the names in use
// from the settings. UTF-8 texts, used letter for letter.
#include <QString>

#include <array>

namespace kelvo {

inline constexpr std::array<const char *, 16> StandardKindNames386 = {
    "Подача", // 0
    "Обратка", // 1
    "Р-Подача", // 2
    "Р-Обратка", // 3
    "Открытая система", // 4
    "Расходомер", // 5
    "Магистраль", // 6
    "ГВС с циркуляцией", // 7
    "Тупиковая ГВС", // 8
    "Температура", // 9
    "Источник", // 10
    "НСО", // 11
    "Источник", // 12
    "Расходомер V", // 13
    "", // 14
    "", // 15
};

inline constexpr std::array<const char *, 16> StandardKindNames382 = {
    "Расходомер V", // 0
    "Расходомер M", // 1
    "Магистраль", // 2
    "Подача", // 3
    "Обратка", // 4
    "Тупиковая ГВС", // 5
    "Подпитка НСО", // 6
    "Подпитка источника", // 7
    "Р-Подача", // 8
    "Зарезервировано", // 9
    "Открытая система", // 10
    "ГВС с циркуляцией", // 11
    "Источник", // 12
    "Р-Подача+ЖДК", // 13
    "", // 14
    "", // 15
};

inline std::array<QString, 16> standardKindNames(const std::array<const char *, 16> &names)
{
    std::array<QString, 16> r;
    for (size_t i = 0; i < names.size(); ++i)
        r[i] = QString::fromUtf8(names[i]);
    return r;
}

} // namespace kelvo
