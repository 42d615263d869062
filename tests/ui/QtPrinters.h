#pragma once

#include <QString>

#include <ostream>

// A failed comparison of texts shows the texts, in UTF-8, instead of their UTF-16 code units
// one two-byte object at a time.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
