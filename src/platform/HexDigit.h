#pragma once

namespace pcr1 {

// The value of one hexadecimal digit of either case; -1 for any other character.
constexpr int hexDigit(char32_t c) {
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    return -1;
}

} // namespace pcr1
