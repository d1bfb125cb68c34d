#pragma once
#include <cstddef>

// The program's version text, "v1.0.YY.MMDD", from the date on which it was built.

// Built once from the build date, kept in a static buffer.
const char *app_version_string();

// The version text for a date written as the compiler writes its build date: a three-letter
// English month, the day and the four-digit year separated by blanks ("Jun  9 2025"). A month
// word that is not Jan ... Dec counts as January; fields that are missing count as day 0 of 2000.
void app_version_format(const char *build_date, char *out, size_t size);
