/*
 * Calendar arithmetic, time reading and a bounded copy, with bad input or a failed system call
 * turned into one of the library's exceptions. Conversion to seconds is done by hand in UTC, so
 * the process's time zone plays no part in it.
 */
#include "signature/utilities.h"

#include "signature/library_exceptions.h"

namespace {

constexpr int64_t secondsPerDay = 86400;
constexpr int64_t lastYear = 9999;
constexpr int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

bool is_leap_year(int64_t year)
{
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int leap_seconds(int64_t)
{
    return 0;
}

int64_t mktime_utc(const struct tm& time)
{
    // Widened before the addition, so that a huge tm_year cannot overflow int.
    const int64_t year = int64_t{time.tm_year} + 1900;
    if (year > lastYear || time.tm_mon < 0 || time.tm_mon > 11) {
        throw ArgumentException("Incorrect time value.");
    }
    int64_t seconds = 0;
    for (int64_t y = 1970; y < year; ++y) {
        seconds += (is_leap_year(y) ? 366 : 365) * secondsPerDay + leap_seconds(y);
    }
    // Adds the full months before the given one. For 1 March 2000 these are 31 + 29 = 60 days, as
    // February gains a day in a leap year.
    for (int month = 0; month < time.tm_mon; ++month) {
        const int days = monthDays[month] + (month == 1 && is_leap_year(year) ? 1 : 0);
        seconds += days * secondsPerDay;
    }
    // tm_mday counts from 1, so one day is taken off again: 2 January 1970, midnight, gives 2 *
    // 86400 - 86400 = 86400.
    seconds += int64_t{time.tm_mday} * secondsPerDay + int64_t{time.tm_hour} * 3600 + int64_t{time.tm_min} * 60 +
               time.tm_sec - secondsPerDay;
    return seconds;
}

std::string utc_time(const char* format)
{
    const time_t now = ::time(nullptr);
    struct tm broken {};
    if (gmtime_r(&now, &broken) == nullptr) {
        throw InternalErrorException("Failed to obtain UTC time");
    }
    char buffer[128];
    const size_t written = strftime(buffer, sizeof buffer, format, &broken);
    return std::string(buffer, written);
}

struct tm localtime_safe(time_t time)
{
    struct tm broken {};
    if (localtime_r(&time, &broken) == nullptr) {
        throw ArgumentException("Incorrect time value.");
    }
    return broken;
}

char* strcpy_safe(char* destination, size_t size, const char* source)
{
    if (destination == nullptr) {
        throw ArgumentException("strcpy_safe: NULL pointer to destination buffer");
    }
    if (source == nullptr) {
        throw ArgumentException("strcpy_safe: NULL pointer to source string");
    }
    // The size includes the terminator: "abc" needs 4. With 3, three characters are written before
    // the exception, leaving the buffer unterminated.
    for (size_t i = 0;; ++i) {
        if (i >= size) {
            throw OutOfRangeException("Destination buffer is too small");
        }
        destination[i] = source[i];
        if (source[i] == '\0') {
            return destination;
        }
    }
}
