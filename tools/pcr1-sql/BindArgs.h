#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <optional>

namespace pcr1::sqltool {

// A bind value from the command line: finite numbers as numbers, everything else as text (an
// empty text is null).
Value bindValue(const QString& text);

// "NAME=VALUE" or ":NAME=VALUE" of --bind; nothing when there is no name.
std::optional<db::Bind> parseBindArgument(const QString& argument);

} // namespace pcr1::sqltool
