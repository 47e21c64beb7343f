// Wrappers over the mail utility objects an Outlook host serves beside its
// object model: a contact's e-mail addresses ("qvoxh32.QVContactItem"), a
// mail's sender, recipients, properties and texts ("qvoxh32.QVMailItem"),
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

class QVRecipient : public Object {
 public:
  using Object::Object;
  std::string Name() const { return Text(utildispid::kRecipientName); }
  std::string Address() const { return Text(utildispid::kRecipientAddress); }
};

class QVRecipients : public Object {
 public:
  using Object::Object;
  // Recipient `index`, counted from 1; empty when there is none.
  QVRecipient Item(long index) const {
    return QVRecipient(ObjectOf(utildispid::kRecipientsItem, false, {Variant(static_cast<int>(index))}));
  }
};

class QVSender : public Object {
 public:
  using Object::Object;
  std::string Address() const { return Text(utildispid::kSenderAddress); }
};

// One mail, attached by its Outlook MailItem. The texts fail (and leave *text
// as it was) when the mail cannot be read; they may succeed with an empty text.
class QVMailItem : public Object {
 public:
  using Object::Object;
  static HRESULT Create(QVMailItem* out);

  HRESULT Attach(IDispatch* mail) const { return Call(utildispid::kMailAttach, nullptr, {Variant(mail)}); }
  // A property by MAPI tag (PR_SENDER_ADDRTYPE and so on) as it comes, or as text (empty when unset).
  HRESULT Property(long tag, Variant* value) const;
  std::string PropertyText(long tag) const;
  // The tag of the named property `id` of the property set `set_guid` ("{...}").
  HRESULT NamedPropertyTag(std::string_view set_guid, long id, long* tag) const;
  QVRecipients Recipients() const { return QVRecipients(ObjectOf(utildispid::kMailRecipients, true)); }
  // Empty when the mail has no sender.
  QVSender Sender() const { return QVSender(ObjectOf(utildispid::kMailSender, true)); }
  std::string SenderName() const { return Text(utildispid::kMailSenderName); }
  // The folder that holds the mail, reached by the name "Parent".
  MAPIFolder Parent() const;
  HRESULT HtmlText(std::string* text) const { return TextOf(utildispid::kMailHtmlText, text); }
  HRESULT RtfText(std::string* text) const { return TextOf(utildispid::kMailRtfText, text); }
  HRESULT PlainText(std::string* text) const { return TextOf(utildispid::kMailPlainText, text); }

 private:
  HRESULT TextOf(DISPID id, std::string* text) const;
};

// A node of a restriction tree; the root is the table's restriction.
class Restriction : public Object {
 public:
  using Object::Object;
  HRESULT Clear() const { return Call(utildispid::kRestrictionClear, nullptr); }
  // On the table's restriction: the tree's new root, of kind kResAnd or kResOr.
  Restriction NewRoot(long kind) const {
    return Restriction(ObjectOf(utildispid::kRestrictionNewRoot, false, {Variant(static_cast<int>(kind))}));
  }
  HRESULT Finish() const { return Call(utildispid::kRestrictionFinish, nullptr); }
  // The first and the next matching row: *found tells whether there is one;
  // the table's CurrentRow reads it.
  HRESULT FindFirst(bool* found) const { return Find(utildispid::kRestrictionFindFirst, found); }
  HRESULT FindNext(bool* found) const { return Find(utildispid::kRestrictionFindNext, found); }
  // A child node of restriction type `type` (kResAnd, kResOr, kResContent, kResProperty).
  Restriction AddChild(long type) const {
    return Restriction(ObjectOf(utildispid::kRestrictionAddChild, false, {Variant(static_cast<int>(type))}));
  }
  // A leaf's relation (property leaf) or fuzzy level (content leaf), its tag and value.
  HRESULT SetLeaf(long relation, long tag, const Variant& value) const;
  HRESULT Apply() const { return Call(utildispid::kRestrictionApply, nullptr); }
  // True when rows match.
  bool Restrict() const;

 private:
  HRESULT Find(DISPID id, bool* found) const;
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
  // The row that FindFirst or FindNext reached, one value per column; S_FALSE
  // with no values when there is no row.
  HRESULT CurrentRow(std::vector<Variant>* values) const;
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
