// Wrappers over the mail utility objects an Outlook host serves beside its
// object model: a contact's e-mail addresses ("qvoxh32.QVContactItem"),
// restricted queries over a folder's items ("qvoxh32.QVMAPITable") and the
// hexadecimal form of binary entry identifiers ("qvoxh32.QVMAPIUtils").
// Each is created by ProgID as clients of another program create objects.
#pragma once

#include <string>
#include <vector>

#include "outlook/object_model.h"

namespace kt::outlook {

class QVContactItem : public Object {
 public:
  using Object::Object;
  static HRESULT Create(QVContactItem* out);

  HRESULT PutItem(IDispatch* contact) const { return Put(utildispid::kContactItem, Variant(contact)); }
  // Address `k` (1 to 3) and its address type.
  std::string AddressType(int k) const;
  std::string Address(int k) const;
  // A text property by MAPI tag; empty when there is none.
  std::string PropertyByTag(long tag) const;
};

// A node of a restriction tree; the root is the table's restriction.
class Restriction : public Object {
 public:
  using Object::Object;
  HRESULT Clear() const { return Call(utildispid::kRestrictionClear, nullptr); }
  // A child node of restriction type `type` (kResAnd, kResOr, kResContent, kResProperty).
  Restriction AddChild(long type) const {
    return Restriction(ObjectOf(utildispid::kRestrictionAddChild, false, {Variant(static_cast<int>(type))}));
  }
  // A leaf's relation (property leaf) or fuzzy level (content leaf), its tag and value.
  HRESULT SetLeaf(long relation, long tag, const Variant& value) const;
  HRESULT Apply() const { return Call(utildispid::kRestrictionApply, nullptr); }
  // True when rows match.
  bool Restrict() const;
};

class QVMAPITable : public Object {
 public:
  using Object::Object;
  static HRESULT Create(QVMAPITable* out);

  HRESULT PutSource(IUnknown* items) const { return Put(utildispid::kTableSource, Variant(items)); }
  kt::outlook::Restriction Restriction() const {
    return kt::outlook::Restriction(ObjectOf(utildispid::kTableRestriction, true));
  }
  HRESULT PutColumns(const std::vector<long>& tags) const;
  // The first matching row, one value per column.
  HRESULT FirstRow(std::vector<Variant>* values) const;
};

class QVMAPIUtils : public Object {
 public:
  using Object::Object;
  static HRESULT Create(QVMAPIUtils* out);

  std::string BinaryToHex(const VARIANT& binary) const;
  // Called before the object is let go.
  HRESULT ReleaseUtils() const { return Call(utildispid::kUtilsRelease, nullptr); }
};

}  // namespace kt::outlook
