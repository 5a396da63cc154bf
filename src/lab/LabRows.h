#pragma once
// The lab's boxes and its settings file take their choices from the program's tables, whose
// rows each have a Kind, a Key (the command line's and the settings file's) and a WindowText:
// a box filled from a table, a kind's place in it, and a kind's key and back.

#include <QComboBox>
#include <QString>

#include <string_view>

namespace labrows {

inline QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

template <class Rows>
void Fill(QComboBox* combo, const Rows& rows)
{
    for (const auto& row : rows)
        combo->addItem(Utf8(row.WindowText));
}

// The place of kind's row, or 0 where no row has it.
template <class Rows, class Kind>
int IndexOf(const Rows& rows, Kind kind)
{
    int i = 0;
    for (const auto& row : rows) {
        if (row.Kind == kind)
            return i;
        ++i;
    }
    return 0;
}

// The key of kind's row (empty where no row has it), and the kind of key's row (fallback
// where no row has it).
template <class Rows, class Kind>
QString KeyOf(const Rows& rows, Kind kind)
{
    for (const auto& row : rows)
        if (row.Kind == kind)
            return Utf8(row.Key);
    return QString();
}
template <class Rows, class Kind>
Kind KindOf(const Rows& rows, const QString& key, Kind fallback)
{
    for (const auto& row : rows)
        if (key == Utf8(row.Key))
            return row.Kind;
    return fallback;
}

} // namespace labrows
