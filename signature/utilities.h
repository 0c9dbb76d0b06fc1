#pragma once

// Calendar helpers and a bounded string copy of the signature library.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

bool is_leap_year(int64_t year);
int leap_seconds(int64_t year);
// Seconds since 1970-01-01 00:00:00 UTC of a broken-down time (year, month,
// day, hours, minutes, seconds only; no time zone, no normalisation). Years
// past 9999 and months outside 0 to 11 are refused.
int64_t mktime_utc(const struct tm& time);
// The current UTC time formatted by strftime; empty when longer than 127 characters.
std::string utc_time(const char* format);
struct tm localtime_safe(time_t time);
char* strcpy_safe(char* destination, size_t size, const char* source);
