// DATE <-> SYSTEMTIME. A DATE counts days since 1899-12-30; its fraction is
// the time of day, counted forward even for the days before (so -1.25 is
// 1899-12-29 06:00).
#include <cmath>
#include <cstdint>

#include "variant_internal.h"
#include "win32/variant.h"

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are shifted to begin on 1 March, so the leap day falls at the end of the year. A
  // 400-year era has 146097 days, and era uses floor division for negative years. Subtracting
  // 719468 makes 1970-01-01 day 0. Example: 1899-12-30 gives -25569, which is kEpoch.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// This is the inverse of DaysFromCivil: day 0 is 1970-01-01, and months and years are mapped back
// from the March-based year.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}

constexpr std::int64_t kEpoch = -25569;  // 1899-12-30 in days from 1970-01-01
constexpr double kMinDate = -657434.0;   // 0100-01-01
constexpr double kMaxDate = 2958466.0;   // 10000-01-01, excluded

}  // namespace

namespace kt::com::internal {

bool DateToSystemTime(DATE date, SYSTEMTIME* out) {
  if (!out || !(date >= kMinDate && date < kMaxDate)) return false;
  double whole = std::trunc(date);
  // Taking the absolute fraction counts the time forward even before the epoch. Example: -1.25
  // gives whole -1 and 0.25, so 06:00 on 1899-12-29.
  double fraction = std::fabs(date - whole);
  auto seconds = static_cast<std::int64_t>(std::llround(fraction * 86400.0));
  auto days = static_cast<std::int64_t>(whole);
  // Example: a fraction of 0.999999999 rounds to 86400 seconds, which becomes 00:00:00 on the
  // following day.
  if (seconds >= 86400) {  // rounded up into the next day
    seconds -= 86400;
    days += 1;
  }
  std::int64_t civil = days + kEpoch;
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(civil, y, m, d);
  // The year is checked again after rounding, because rounding into the next day can cross the
  // range's edge.
  if (y < 100 || y > 9999) return false;
  out->wYear = static_cast<WORD>(y);
  out->wMonth = static_cast<WORD>(m);
  out->wDay = static_cast<WORD>(d);
  // civil % 7 can be negative, so 7 is added to keep it in range; the 4 places day 0 on Thursday
  // when Sunday is 0.
  out->wDayOfWeek = static_cast<WORD>(((civil % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  out->wHour = static_cast<WORD>(seconds / 3600);
  out->wMinute = static_cast<WORD>(seconds / 60 % 60);
  out->wSecond = static_cast<WORD>(seconds % 60);
  out->wMilliseconds = 0;
  return true;
}

}  // namespace kt::com::internal

// Milliseconds and the day of the week are ignored. Before the epoch the time is subtracted,
// mirroring the absolute fraction above. Example: 1899-12-29 06:00 gives days -1 and time 0.25, so
// -1.25.
INT SystemTimeToVariantTime(const SYSTEMTIME* st, DATE* pvtime) {
  if (!st || !pvtime) return FALSE;
  if (st->wYear < 100 || st->wYear > 9999 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59) {
    return FALSE;
  }
  std::int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - kEpoch;
  double time = (st->wHour * 3600 + st->wMinute * 60 + st->wSecond) / 86400.0;
  *pvtime = days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
  return TRUE;
}

INT VariantTimeToSystemTime(DATE vtime, LPSYSTEMTIME lpSystemTime) {
  return kt::com::internal::DateToSystemTime(vtime, lpSystemTime) ? TRUE : FALSE;
}
