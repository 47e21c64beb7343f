// IDispatch built on DispatchTable, called through the Invoke helpers:
// dispatch ids and names, flags, missing, by-reference and array arguments.
#include <gtest/gtest.h>

#include <stdexcept>

#include "com/dispatch_object.h"
#include "com/invoke.h"
#include "com_test.h"

namespace {

using kt::com::DispArgs;
using kt::com::Variant;

// Members() registers each member with its name, dispid, accepted argument counts and a handler;
// the tests below reach them through Invoke.
class Contact : public kt::com::DispatchObject<IDispatch> {
 public:
  Contact() {
    Members().Property(
        "FullName", 0x3001,
        [this](const DispArgs&, VARIANT* result) {
          // Detach moves the new BSTR into result without making a second copy.
          Variant(std::u16string_view(name_)).Detach(result);
          return S_OK;
        },
        [this](const DispArgs&, const VARIANT& value) {
          Variant text;
          // Any value that VariantChangeType can turn into text is accepted; anything else is
          // refused with DISP_E_TYPEMISMATCH.
          if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
          name_ = kt::com::BstrView(text.bstrVal);
          return S_OK;
        });
    // DISPID_VALUE makes this the default member, which is read when the object itself is
    // converted to a value.
    Members().Property("Value", DISPID_VALUE, [](const DispArgs&, VARIANT* result) {
      Variant("default value").Detach(result);
      return S_OK;
    });
    Members().Method("Item", 0x51, 1, 1, [](const DispArgs& args, VARIANT* result) {
      LONG index = 0;
      // GetLong converts the argument, so "4" gives 4 while "four" fails with a type mismatch.
      if (HRESULT hr = args.GetLong(0, &index); FAILED(hr)) return hr;
      Variant(index * 10).Detach(result);
      return S_OK;
    });
    Members().Method("Add", 0x52, 2, 2, [](const DispArgs& args, VARIANT* result) {
      LONG a = 0, b = 0;
      if (HRESULT hr = args.GetLong(0, &a); FAILED(hr)) return hr;
      if (HRESULT hr = args.GetLong(1, &b); FAILED(hr)) return hr;
      Variant(a + b).Detach(result);
      return S_OK;
    });
    // Four optional arguments; answers how many were missing.
    Members().Method("Logon", 0x2105, 0, 4, [](const DispArgs& args, VARIANT* result) {
      int missing = 0;
      // Arguments left off the end count as missing, just like explicit Missing() values. Passing
      // one argument therefore gives 3.
      for (UINT i = 0; i < 4; ++i) missing += args.Missing(i) ? 1 : 0;
      Variant(missing).Detach(result);
      return S_OK;
    });
    Members().Method("Thrower", 9, 0, 0,
                     [](const DispArgs&, VARIANT*) -> HRESULT { throw std::runtime_error("boom"); });
    // args.SetRef writes only through a by-reference argument; a by-value argument fails with a
    // type mismatch.
    Members().Method("SetCancel", 10, 1, 1,
                     [](const DispArgs& args, VARIANT*) { return args.SetRef(0, Variant(true)); });
    Members().Method("Total", 11, 1, 1, [](const DispArgs& args, VARIANT* result) {
      SAFEARRAY* array = nullptr;
      if (HRESULT hr = args.GetArray(0, &array); FAILED(hr)) return hr;
      VARTYPE vt = VT_EMPTY;
      // VT_UI1 arrays are read element by element as BYTE, and other arrays into a Variant. Either
      // way, each element is converted to LONG and summed.
      SafeArrayGetVartype(array, &vt);
      // hi starts at -1 so that, if the bounds cannot be read, the loop runs zero times and the
      // sum is 0.
      LONG lo = 0, hi = -1, sum = 0;
      SafeArrayGetLBound(array, 1, &lo);
      SafeArrayGetUBound(array, 1, &hi);
      for (LONG i = lo; i <= hi; ++i) {
        Variant element;
        if (vt == VT_UI1) {
          BYTE b = 0;
          SafeArrayGetElement(array, &i, &b);
          element = Variant(b);
        } else {
          SafeArrayGetElement(array, &i, &element);
        }
        sum += element.ToLong();
      }
      Variant(sum).Detach(result);
      return S_OK;
    });
  }

 private:
  std::u16string name_ = u"Ann Example";
};

// Invokes with raw DISPPARAMS, for the cases the helpers never produce.
HRESULT RawInvoke(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> reversed,
                  std::vector<DISPID> named, VARIANT* result, REFIID riid = IID_NULL,
                  UINT* argErr = nullptr) {
  // reversed holds rgvarg as DISPPARAMS wants it, last argument first. argErr falls back to a
  // local so Invoke always has somewhere to write.
  DISPPARAMS p{reversed.data(), named.data(), static_cast<UINT>(reversed.size()),
               static_cast<UINT>(named.size())};
  UINT err = 0;
  return d->Invoke(id, riid, LOCALE_USER_DEFAULT, flags, &p, result, nullptr, argErr ? argErr : &err);
}

class DispatchTest : public ComTest {
 protected:
  // gtest builds a new fixture for each test, so a put made in one test never shows in another.
  ComPtr<IDispatch> contact_ = kt::com::Make<Contact>();
};

TEST_F(DispatchTest, NamesAreFoundWithoutRegardToCase) {
  for (const char* name : {"FullName", "fullname", "FULLNAME"}) {
    DISPID id = 0;
    EXPECT_EQ(S_OK, kt::com::GetDispId(contact_.Get(), name, &id)) << name;
    EXPECT_EQ(0x3001, id);
  }
  DISPID id = 0;
  EXPECT_EQ(DISP_E_UNKNOWNNAME, kt::com::GetDispId(contact_.Get(), "Nickname", &id));
  // On an unknown name, the id slot is set to DISPID_UNKNOWN.
  EXPECT_EQ(DISPID_UNKNOWN, id);
  // Parameter names are unknown: the member is found, the parameter is not.
  std::u16string member = u"Item", param = u"Index";
  LPOLESTR names[2] = {member.data(), param.data()};
  DISPID ids[2] = {0, 0};
  // The first name is the member and the rest are its parameters. The call fails overall but still
  // fills in the member's id.
  EXPECT_EQ(DISP_E_UNKNOWNNAME, contact_->GetIDsOfNames(IID_NULL, names, 2, 0, ids));
  EXPECT_EQ(0x51, ids[0]);
  EXPECT_EQ(DISPID_UNKNOWN, ids[1]);

  Variant got;
  EXPECT_EQ(S_OK, kt::com::InvokeByName(contact_.Get(), "fullNAME", DISPATCH_PROPERTYGET, &got));
  EXPECT_EQ("Ann Example", got.ToAnsi());
}

struct InvokeCase {
  const char* what;
  DISPID dispid;
  WORD flags;
  std::vector<Variant> args;  // in natural order
  HRESULT hr;
  LONG result;  // when the result is an I4
};

TEST_F(DispatchTest, InvokeKeepsTheAutomationRules) {
  // A method accepts DISPATCH_METHOD | DISPATCH_PROPERTYGET, as Basic sends it, but not a get or
  // put alone. A required argument passed as Missing() gives DISP_E_PARAMNOTOPTIONAL rather than a
  // count error.
  const InvokeCase cases[] = {
      {"method", 0x51, DISPATCH_METHOD, {Variant(3)}, S_OK, 30},
      {"text converts", 0x51, DISPATCH_METHOD, {Variant("4")}, S_OK, 40},
      {"Basic call of a method", 0x51, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Variant(5)}, S_OK, 50},
      {"unknown id", 0x999, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"get of a method", 0x51, DISPATCH_PROPERTYGET, {Variant(1)}, DISP_E_MEMBERNOTFOUND, 0},
      {"put of a method", 0x51, DISPATCH_PROPERTYPUT, {Variant(1)}, DISP_E_MEMBERNOTFOUND, 0},
      {"method of a property", 0x3001, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"too few", 0x51, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT, 0},
      {"too many", 0x51, DISPATCH_METHOD, {Variant(1), Variant(2)}, DISP_E_BADPARAMCOUNT, 0},
      {"required passed as missing", 0x51, DISPATCH_METHOD, {Variant::Missing()}, DISP_E_PARAMNOTOPTIONAL, 0},
      {"wrong kind", 0x51, DISPATCH_METHOD, {Variant("four")}, DISP_E_TYPEMISMATCH, 0},
      {"four missing optionals",
       0x2105,
       DISPATCH_METHOD,
       {Variant::Missing(), Variant::Missing(), Variant::Missing(), Variant::Missing()},
       S_OK,
       4},
      {"optionals left off", 0x2105, DISPATCH_METHOD, {Variant(1)}, S_OK, 3},
  };
  for (const InvokeCase& c : cases) {
    Variant result;
    // plain holds bitwise VARIANT copies; the Variants in c.args keep ownership and free their own
    // contents.
    std::vector<VARIANT> plain(c.args.begin(), c.args.end());
    HRESULT hr = kt::com::Invoke(contact_.Get(), c.dispid, c.flags, &result, plain);
    EXPECT_EQ(c.hr, hr) << c.what;
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(VT_I4, result.vt) << c.what;
      EXPECT_EQ(c.result, result.lVal) << c.what;
    } else {
      // A failed call leaves the result VT_EMPTY.
      EXPECT_EQ(VT_EMPTY, result.vt) << c.what;
    }
  }
}

TEST_F(DispatchTest, PutsNeedTheirNamedValue) {
  ASSERT_EQ(S_OK,
            kt::com::Invoke(contact_.Get(), 0x3001, DISPATCH_PROPERTYPUT, nullptr, {Variant("Bo Cole")}));
  Variant name;
  ASSERT_EQ(S_OK, kt::com::Invoke(contact_.Get(), 0x3001, DISPATCH_PROPERTYGET, &name, {}));
  EXPECT_EQ("Bo Cole", name.ToAnsi());

  Variant value("X");
  // A put must name its value with DISPID_PROPERTYPUT; without that named argument it fails with
  // DISP_E_PARAMNOTFOUND.
  EXPECT_EQ(DISP_E_PARAMNOTFOUND,
            RawInvoke(contact_.Get(), 0x3001, DISPATCH_PROPERTYPUT, {value}, {}, nullptr));
  // A method takes no named arguments at all.
  EXPECT_EQ(DISP_E_NONAMEDARGS,
            RawInvoke(contact_.Get(), 0x51, DISPATCH_METHOD, {Variant(1)}, {DISPID_PROPERTYPUT}, nullptr));
  // riid must be IID_NULL; any other interface id is refused.
  EXPECT_EQ(DISP_E_UNKNOWNINTERFACE,
            RawInvoke(contact_.Get(), 0x3001, DISPATCH_PROPERTYGET, {}, {}, nullptr, IID_IDispatch));
}

TEST_F(DispatchTest, ReportsTheFailingArgumentAndThrownErrors) {
  // Add(1, "x"): the second argument is rgvarg[0].
  UINT argErr = 99;
  Variant result;
  // rgvarg is reversed, so {"x", 1} is Add(1, "x") and the failing argument is reported as index
  // 0. The opposite order reports index 1.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, RawInvoke(contact_.Get(), 0x52, DISPATCH_METHOD, {Variant("x"), Variant(1)},
                                           {}, &result, IID_NULL, &argErr));
  EXPECT_EQ(0u, argErr);
  EXPECT_EQ(DISP_E_TYPEMISMATCH, RawInvoke(contact_.Get(), 0x52, DISPATCH_METHOD, {Variant(1), Variant("x")},
                                           {}, &result, IID_NULL, &argErr));
  EXPECT_EQ(1u, argErr);

  EXCEPINFO info{};
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // A handler's C++ exception is caught and reported as DISP_E_EXCEPTION, with its what() text
  // placed in bstrDescription.
  EXPECT_EQ(DISP_E_EXCEPTION, contact_->Invoke(9, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none,
                                               nullptr, &info, nullptr));
  EXPECT_EQ("boom", kt::com::AnsiFromBstr(info.bstrDescription));
  // The description BSTR belongs to the caller.
  SysFreeString(info.bstrDescription);
}

TEST_F(DispatchTest, ByReferenceArgumentsAreWrittenThrough) {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  ASSERT_EQ(S_OK, kt::com::Invoke(contact_.Get(), 10, DISPATCH_METHOD, nullptr, {Variant::ByRef(&cancel)}));
  EXPECT_EQ(VARIANT_TRUE, cancel);

  Variant holder("old");
  ASSERT_EQ(S_OK, kt::com::Invoke(contact_.Get(), 10, DISPATCH_METHOD, nullptr,
                                  {Variant::ByRef(static_cast<VARIANT*>(&holder))}));
  EXPECT_EQ(VT_BOOL, holder.vt);  // the old text was freed and replaced

  // A by-value bool cannot be written through, so SetRef fails.
  EXPECT_EQ(DISP_E_TYPEMISMATCH,
            kt::com::Invoke(contact_.Get(), 10, DISPATCH_METHOD, nullptr, {Variant(false)}));
}

TEST_F(DispatchTest, ArraysOfVariantsAndOfBytes) {
  SAFEARRAY* values = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  for (LONG i = 0; i < 3; ++i) {
    Variant v = i == 1 ? Variant("20") : Variant(static_cast<int>(i + 1));
    SafeArrayPutElement(values, &i, &v);
  }
  // Variant::Array takes ownership of values, and the Variant destroys it.
  Variant array = Variant::Array(values);
  Variant sum;
  ASSERT_EQ(S_OK, kt::com::Invoke(contact_.Get(), 11, DISPATCH_METHOD, &sum, {array}));
  // The elements 1, "20" and 3 convert to 1 + 20 + 3 = 24.
  EXPECT_EQ(24, sum.lVal);

  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 3);
  BYTE* data = nullptr;
  SafeArrayAccessData(bytes, reinterpret_cast<void**>(&data));
  data[0] = 1, data[1] = 2, data[2] = 250;
  SafeArrayUnaccessData(bytes);
  Variant byteArray = Variant::Array(bytes);
  ASSERT_EQ(S_OK, kt::com::Invoke(contact_.Get(), 11, DISPATCH_METHOD, &sum, {byteArray}));
  // 1 + 2 + 250 = 253; the elements are read as BYTE, so 250 stays unsigned.
  EXPECT_EQ(253, sum.lVal);

  // An array passed by reference, as events pass PostData.
  Variant byRef;
  byRef.vt = VT_BYREF | VT_ARRAY | VT_UI1;
  // The by-reference Variant only points at byteArray's array, so clearing it leaves the array
  // with byteArray.
  byRef.pparray = &byteArray.parray;
  ASSERT_EQ(S_OK, kt::com::Invoke(contact_.Get(), 11, DISPATCH_METHOD, &sum, {byRef}));
  EXPECT_EQ(253, sum.lVal);

  // A plain integer is not an array, so GetArray fails with a type mismatch.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, kt::com::Invoke(contact_.Get(), 11, DISPATCH_METHOD, &sum, {Variant(3)}));
}

TEST_F(DispatchTest, AnObjectConvertsThroughItsDefaultValue) {
  Variant object(contact_.Get());
  Variant text;
  // Converting an object to text reads its DISPID_VALUE property, the "Value" member registered
  // above.
  ASSERT_EQ(S_OK, VariantChangeType(&text, &object, 0, VT_BSTR));
  EXPECT_EQ("default value", text.ToAnsi());
  // VARIANT_NOVALUEPROP forbids that lookup, so the object cannot become text.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&text, &object, VARIANT_NOVALUEPROP, VT_BSTR));
}

// Needs no COM fixture, because the table is called directly rather than through an object.
TEST(DispatchTable, AnEventSinkCanAcceptUnknownEvents) {
  kt::com::DispatchTable table;
  table.AcceptUnknown(true);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // Id 4711 was never registered, yet the call succeeds because unknown ids are accepted.
  EXPECT_EQ(S_OK, table.Invoke(4711, IID_NULL, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
}

}  // namespace
