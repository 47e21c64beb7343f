// VARIANT life cycle and conversions, DATE, and SAFEARRAY.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "com/variant_value.h"
#include "com_test.h"

namespace {

using kt::com::Variant;

// A null bstrVal reads as the empty string through BstrView.
std::u16string Text(const VARIANT& v) { return std::u16string(kt::com::BstrView(v.bstrVal)); }

TEST(Variant, ClearAndCopyOwnWhatTheyHold) {
  // The test expects alive to drop to 0 once every reference to the Thing is gone.
  std::atomic<int> alive{0};
  {
    ComPtr<Thing> thing = kt::com::Make<Thing>(&alive);
    Variant holder(static_cast<IDispatch*>(thing.Get()));
    // The ComPtr holds one reference and holder a second; the copy adds a third, and Clear drops
    // it again.
    EXPECT_EQ(2u, RefCount(thing.Get()));
    Variant copy(holder);
    EXPECT_EQ(3u, RefCount(thing.Get()));
    copy.Clear();
    EXPECT_EQ(VT_EMPTY, copy.vt);
    EXPECT_EQ(2u, RefCount(thing.Get()));
  }
  EXPECT_EQ(0, alive.load());

  Variant text("abc");
  Variant copy = text;
  // Copying a BSTR variant allocates a new string.
  EXPECT_NE(text.bstrVal, copy.bstrVal);  // a new string, not a shared one
  EXPECT_EQ(u"abc", Text(copy));

  // A reference is copied as a reference; VariantCopyInd copies the value behind it.
  BSTR owned = SysAllocString(u"behind");
  // ref only points at owned; the caller keeps ownership of the string.
  Variant ref = Variant::ByRef(&owned);
  VARIANT shallow, deep;
  VariantInit(&shallow);
  VariantInit(&deep);
  ASSERT_EQ(S_OK, VariantCopy(&shallow, &ref));
  EXPECT_EQ(VT_BYREF | VT_BSTR, shallow.vt);
  EXPECT_EQ(&owned, shallow.pbstrVal);
  ASSERT_EQ(S_OK, VariantCopyInd(&deep, &ref));
  EXPECT_EQ(VT_BSTR, deep.vt);
  EXPECT_EQ(u"behind", Text(deep));
  EXPECT_NE(owned, deep.bstrVal);
  VariantClear(&shallow);  // frees nothing of the caller's
  VariantClear(&deep);
  EXPECT_EQ(u"behind", kt::com::BstrView(owned));
  SysFreeString(owned);

  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x0FFF;
  EXPECT_EQ(DISP_E_BADVARTYPE, VariantClear(&bad));
}

struct ChangeCase {
  Variant from;
  VARTYPE to;
  USHORT flags;
  HRESULT hr;
  Variant expected;
};

// Only the listed types are compared, and any other vt, VT_R8 included, compares false. BSTRs
// compare by content, so a null and an empty BSTR are equal.
bool SameValue(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_I2:
      return a.iVal == b.iVal;
    case VT_I4:
      return a.lVal == b.lVal;
    case VT_UI1:
      return a.bVal == b.bVal;
    case VT_BOOL:
      return a.boolVal == b.boolVal;
    case VT_DATE:
      return a.date == b.date;
    case VT_ERROR:
      return a.scode == b.scode;
    case VT_BSTR:
      return kt::com::BstrView(a.bstrVal) == kt::com::BstrView(b.bstrVal);
    default:
      return false;
  }
}

TEST(Variant, ChangeTypeConvertsTheCallersKinds) {
  VARIANT null;
  VariantInit(&null);
  null.vt = VT_NULL;
  // Reading the rows: 2.5 rounds to 2 and 3.5 to 4, so halves go to the even number. true becomes
  // -1, or "True" with VARIANT_ALPHABOOL. Missing becomes the I4 error code DISP_E_PARAMNOTFOUND.
  // In 38719.6284722222 the fraction is 15:05, and a date with whole part 0 prints only its time.
  const ChangeCase cases[] = {
      {Variant(42), VT_BSTR, 0, S_OK, Variant("42")},
      {Variant(SHORT(-7)), VT_I4, 0, S_OK, Variant(-7)},
      {Variant(70000), VT_I2, 0, DISP_E_OVERFLOW, Variant()},
      {Variant(300), VT_UI1, 0, DISP_E_OVERFLOW, Variant()},
      {Variant(" 12 "), VT_I4, 0, S_OK, Variant(12)},
      {Variant("-3"), VT_I2, 0, S_OK, Variant(SHORT(-3))},
      {Variant("2.5"), VT_I4, 0, S_OK, Variant(2)},  // half to even
      {Variant("3.5"), VT_I4, 0, S_OK, Variant(4)},
      {Variant("12abc"), VT_I4, 0, DISP_E_TYPEMISMATCH, Variant()},
      {Variant(""), VT_I4, 0, DISP_E_TYPEMISMATCH, Variant()},
      {Variant("99999999999"), VT_I4, 0, DISP_E_OVERFLOW, Variant()},
      {Variant(true), VT_BSTR, 0, S_OK, Variant("-1")},
      {Variant(true), VT_BSTR, VARIANT_ALPHABOOL, S_OK, Variant("True")},
      {Variant(false), VT_I4, 0, S_OK, Variant(0)},
      {Variant(true), VT_I4, 0, S_OK, Variant(-1)},
      {Variant(" TRUE"), VT_BOOL, 0, S_OK, Variant(true)},
      {Variant("false"), VT_BOOL, 0, S_OK, Variant(false)},
      {Variant(5), VT_BOOL, 0, S_OK, Variant(true)},
      {Variant(), VT_I4, 0, S_OK, Variant(0)},
      {Variant(), VT_BSTR, 0, S_OK, Variant("")},
      {Variant(null), VT_I4, 0, DISP_E_TYPEMISMATCH, Variant()},
      {Variant::Missing(), VT_I4, 0, S_OK, Variant(static_cast<int>(DISP_E_PARAMNOTFOUND))},
      {Variant::Missing(), VT_BSTR, 0, DISP_E_TYPEMISMATCH, Variant()},
      {Variant::Date(38719.0), VT_BSTR, 0, S_OK, Variant("1/2/2006")},
      {Variant::Date(38719.6284722222), VT_BSTR, 0, S_OK, Variant("1/2/2006 3:05:00 PM")},
      {Variant::Date(0.5), VT_BSTR, 0, S_OK, Variant("12:00:00 PM")},
      {Variant::Date(0.0), VT_BSTR, 0, S_OK, Variant("12:00:00 AM")},
      {Variant::Date(38719.75), VT_I4, 0, S_OK, Variant(38720)},
      {Variant(38719), VT_DATE, 0, S_OK, Variant::Date(38719.0)},
      {Variant(42), VT_R8, 0, DISP_E_BADVARTYPE, Variant()},
  };
  for (const ChangeCase& c : cases) {
    Variant out;
    HRESULT hr = VariantChangeType(&out, &c.from, c.flags, c.to);
    // Every failure must also leave out as VT_EMPTY, as checked below.
    EXPECT_EQ(c.hr, hr) << "from vt " << c.from.vt << " to " << c.to;
    if (SUCCEEDED(hr)) {
      EXPECT_TRUE(SameValue(out, c.expected)) << "from vt " << c.from.vt << " to " << c.to;
    } else {
      EXPECT_EQ(VT_EMPTY, out.vt);
    }
  }
}

TEST(Variant, ChangeTypeReadsThroughReferencesAndWorksInPlace) {
  VARIANT_BOOL flag = VARIANT_TRUE;
  Variant ref = Variant::ByRef(&flag);
  Variant out;
  // The VARIANT_BOOL is read through the reference before it is converted.
  ASSERT_EQ(S_OK, VariantChangeType(&out, &ref, VARIANT_ALPHABOOL, VT_BSTR));
  EXPECT_EQ(u"True", Text(out));

  Variant inner("17");
  Variant refVar = Variant::ByRef(static_cast<VARIANT*>(&inner));
  ASSERT_EQ(S_OK, VariantChangeType(&out, &refVar, 0, VT_I4));
  EXPECT_EQ(17, out.lVal);

  Variant same("8");
  // The source and the destination may be the same variant.
  ASSERT_EQ(S_OK, VariantChangeType(&same, &same, 0, VT_I4));
  EXPECT_EQ(VT_I4, same.vt);
  EXPECT_EQ(8, same.lVal);

  Variant kept("x");
  EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&kept, &kept, 0, VT_I4));
  // A failed in-place conversion leaves the source as it was.
  EXPECT_EQ(u"x", Text(kept));  // unchanged after a failure
}

struct DateCase {
  SYSTEMTIME st;
  DATE date;
};

TEST(VariantTime, ConvertsBothWays) {
  // SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, milliseconds. Day 0
  // is 1899-12-30. For -1.25 the whole part picks 1899-12-29 and the fraction counts forward to
  // 06:00.
  const DateCase cases[] = {
      {{1899, 12, 6, 30, 0, 0, 0, 0}, 0.0},
      {{1900, 1, 1, 1, 0, 0, 0, 0}, 2.0},
      {{2006, 1, 1, 2, 15, 5, 0, 0}, 38719.0 + (15 * 3600 + 5 * 60) / 86400.0},
      {{1899, 12, 5, 29, 6, 0, 0, 0}, -1.25},
      {{2000, 2, 2, 29, 23, 59, 59, 0}, 36585.0 + 86399 / 86400.0},
      {{100, 1, 5, 1, 0, 0, 0, 0}, -657434.0},
      {{9999, 12, 5, 31, 0, 0, 0, 0}, 2958465.0},
  };
  for (const DateCase& c : cases) {
    DATE d = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&c.st, &d)) << c.st.wYear;
    EXPECT_NEAR(c.date, d, 1e-9) << c.st.wYear;
    SYSTEMTIME back{};
    ASSERT_TRUE(VariantTimeToSystemTime(c.date, &back));
    EXPECT_EQ(c.st.wYear, back.wYear);
    EXPECT_EQ(c.st.wMonth, back.wMonth);
    EXPECT_EQ(c.st.wDay, back.wDay);
    // The day of week is compared only after the trip back.
    EXPECT_EQ(c.st.wDayOfWeek, back.wDayOfWeek) << c.st.wYear;
    EXPECT_EQ(c.st.wHour, back.wHour);
    EXPECT_EQ(c.st.wMinute, back.wMinute);
    EXPECT_EQ(c.st.wSecond, back.wSecond);
  }
  SYSTEMTIME st{};
  // 0.1 s before the end of 1899-12-30 rounds to the next whole second, 1899-12-31 00:00:00.
  EXPECT_TRUE(VariantTimeToSystemTime(1.0 - 0.1 / 86400.0, &st));  // rounds into the next day
  EXPECT_EQ(31, st.wDay);
  EXPECT_EQ(0, st.wHour);

  // Feb 29 in a non-leap year, year 99 below the 100 of the table, month 13 and hour 24 are all
  // refused.
  const SYSTEMTIME bad[] = {{2001, 2, 0, 29, 0, 0, 0, 0},
                            {99, 1, 0, 1, 0, 0, 0, 0},
                            {2000, 13, 0, 1, 0, 0, 0, 0},
                            {2000, 1, 0, 1, 24, 0, 0, 0}};
  for (const SYSTEMTIME& s : bad) {
    DATE d = 0;
    EXPECT_FALSE(SystemTimeToVariantTime(&s, &d)) << s.wYear << "-" << s.wMonth << "-" << s.wDay;
  }
  // One day past the 2958465 of 9999-12-31 is out of range, and so is NaN.
  EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &st));
  EXPECT_FALSE(VariantTimeToSystemTime(NAN, &st));
}

TEST(SafeArray, HoldsCopiesOfItsElements) {
  // Lower bound 1 with 2 elements gives indices 1 and 2, so 3 and 0 below are out of range.
  SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 1, 2);
  ASSERT_NE(nullptr, strings);
  EXPECT_EQ(1u, SafeArrayGetDim(strings));
  LONG lo = 0, hi = 0;
  SafeArrayGetLBound(strings, 1, &lo);
  SafeArrayGetUBound(strings, 1, &hi);
  EXPECT_EQ(1, lo);
  EXPECT_EQ(2, hi);
  BSTR mine = SysAllocString(u"one");
  LONG at = 1;
  ASSERT_EQ(S_OK, SafeArrayPutElement(strings, &at, mine));
  SysFreeString(mine);  // the array holds its own copy
  BSTR got = nullptr;
  ASSERT_EQ(S_OK, SafeArrayGetElement(strings, &at, &got));
  EXPECT_EQ(u"one", kt::com::BstrView(got));
  SysFreeString(got);
  at = 3;
  EXPECT_EQ(DISP_E_BADINDEX, SafeArrayPutElement(strings, &at, nullptr));
  at = 0;
  EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetElement(strings, &at, &got));

  // Arrays of VARIANT own objects through their elements; copies are deep.
  std::atomic<int> alive{0};
  // After the scope closes alive is still 1, because the array element keeps the object.
  SAFEARRAY* values = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  {
    ComPtr<Thing> thing = kt::com::Make<Thing>(&alive);
    Variant object(static_cast<IUnknown*>(static_cast<ITestThing*>(thing.Get())));
    LONG i = 0;
    ASSERT_EQ(S_OK, SafeArrayPutElement(values, &i, &object));
    i = 1;
    Variant text("two");
    ASSERT_EQ(S_OK, SafeArrayPutElement(values, &i, &text));
  }
  EXPECT_EQ(1, alive.load());
  Variant holder = Variant::Array(values);
  // The copy gets its own array and its own element references, so clearing holder leaves alive at
  // 1 until copy is cleared too.
  Variant copy = holder;
  EXPECT_NE(holder.parray, copy.parray);
  LONG i = 1;
  Variant element;
  ASSERT_EQ(S_OK, SafeArrayGetElement(copy.parray, &i, &element));
  EXPECT_EQ(u"two", Text(element));

  // A locked array cannot go.
  void* data = nullptr;
  // While the data is accessed the array is locked and cannot be destroyed; after the matching
  // unaccess it can be.
  ASSERT_EQ(S_OK, SafeArrayAccessData(strings, &data));
  EXPECT_EQ(DISP_E_ARRAYISLOCKED, SafeArrayDestroy(strings));
  SafeArrayUnaccessData(strings);
  EXPECT_EQ(S_OK, SafeArrayDestroy(strings));

  holder.Clear();
  EXPECT_EQ(1, alive.load());  // the copy still holds the object
  copy.Clear();
  EXPECT_EQ(0, alive.load());

  EXPECT_EQ(nullptr, SafeArrayCreateVector(VT_EMPTY, 0, 1));
  SAFEARRAYBOUND two[2] = {{1, 0}, {1, 0}};
  // The test expects two-dimensional creation to return null here.
  EXPECT_EQ(nullptr, SafeArrayCreate(VT_I4, 2, two));
}

TEST(SafeArray, BytesAreDirectlyAccessible) {
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 4);
  BYTE* data = nullptr;
  ASSERT_EQ(S_OK, SafeArrayAccessData(bytes, reinterpret_cast<void**>(&data)));
  // The four bytes are written straight into the data as 0xA0 to 0xA3, so index 3 reads back 0xA3.
  for (int k = 0; k < 4; ++k) data[k] = static_cast<BYTE>(0xA0 + k);
  SafeArrayUnaccessData(bytes);
  LONG i = 3;
  BYTE b = 0;
  ASSERT_EQ(S_OK, SafeArrayGetElement(bytes, &i, &b));
  EXPECT_EQ(0xA3, b);
  VARTYPE vt = VT_EMPTY;
  SafeArrayGetVartype(bytes, &vt);
  EXPECT_EQ(VT_UI1, vt);
  EXPECT_EQ(S_OK, SafeArrayDestroy(bytes));
}

}  // namespace
