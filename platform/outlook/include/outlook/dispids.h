// Dispatch ids of the Outlook object model members the client calls, and of
// the mail utility objects ("qvoxh32.*") the Outlook host serves beside it.
// The client (through its wrappers) and the host (its dispatch tables) both
// name members by these constants.
#pragma once

#include "win32/dispatch.h"

namespace kt::outlook {

inline constexpr char kApplicationProgId[] = "Outlook.Application";
inline constexpr char kContactItemUtilProgId[] = "qvoxh32.QVContactItem";
inline constexpr char kMailItemUtilProgId[] = "qvoxh32.QVMailItem";
inline constexpr char kMapiTableProgId[] = "qvoxh32.QVMAPITable";
inline constexpr char kMapiUtilsProgId[] = "qvoxh32.QVMAPIUtils";

// CreateItem's item types; GetDefaultFolder's folder type.
inline constexpr long kMailItem = 0;
inline constexpr long kAppointmentItem = 1;
inline constexpr long kJournalItem = 4;
inline constexpr long kFolderContacts = 10;

namespace dispid {
// _Application
inline constexpr DISPID kCreateItem = 0x10A;
inline constexpr DISPID kGetNamespace = 0x110;
inline constexpr DISPID kActiveExplorer = 0x111;
inline constexpr DISPID kActiveInspector = 0x112;
// _NameSpace
inline constexpr DISPID kLogon = 0x2105;
inline constexpr DISPID kLogoff = 0x2106;
inline constexpr DISPID kGetItemFromID = 0x2109;
inline constexpr DISPID kGetDefaultFolder = 0x210B;
// MAPIFolder
inline constexpr DISPID kItems = 0x3100;
inline constexpr DISPID kWebViewOn = 0x3112;
// _Explorer, Selection, _Inspector
inline constexpr DISPID kCurrentFolder = 0x2101;
inline constexpr DISPID kSelection = 0x2202;
inline constexpr DISPID kCount = 0x50;
inline constexpr DISPID kItem = 0x51;
inline constexpr DISPID kCurrentItem = 0x2102;
// _ContactItem (text properties)
inline constexpr DISPID kFullName = 0x3001;
inline constexpr DISPID kCompanyName = 0x3A16;
inline constexpr DISPID kBusinessTelephoneNumber = 0x3A08;
inline constexpr DISPID kBusiness2TelephoneNumber = 0x3A1B;
inline constexpr DISPID kMobileTelephoneNumber = 0x3A1C;
inline constexpr DISPID kHomeTelephoneNumber = 0x3A09;
inline constexpr DISPID kOtherTelephoneNumber = 0x3A1F;
inline constexpr DISPID kPrimaryTelephoneNumber = 0x3A1A;
inline constexpr DISPID kCompanyMainTelephoneNumber = 0x3A57;
inline constexpr DISPID kCarTelephoneNumber = 0x3A1E;
inline constexpr DISPID kPagerNumber = 0x3A21;
inline constexpr DISPID kHome2TelephoneNumber = 0x3A2F;
// _JournalItem, _MailItem, _AppointmentItem
inline constexpr DISPID kType = 0x8700;
inline constexpr DISPID kStart = 0x8706;
inline constexpr DISPID kDuration = 0x8707;
inline constexpr DISPID kEnd = 0x8708;
inline constexpr DISPID kSubject = 0x37;
inline constexpr DISPID kBody = 0x9100;
inline constexpr DISPID kAttachments = 0xF815;
inline constexpr DISPID kLinks = 0xF405;
inline constexpr DISPID kClose = 0xF023;
inline constexpr DISPID kTo = 0xE04;
inline constexpr DISPID kDisplay = 0xF0A6;
// Attachments, Links
inline constexpr DISPID kAttachmentsAdd = 0x65;
inline constexpr DISPID kLinksAdd = 0x5F;
// Members the host also serves: any item's MessageClass and EntryID, a
// folder's EntryID and Name, the folder that holds an Items collection, and
// the Count of Items, Attachments and Links.
inline constexpr DISPID kMessageClass = 0x1A;
inline constexpr DISPID kEntryID = 0xF01E;
inline constexpr DISPID kParent = 0xF001;
inline constexpr DISPID kFolderName = 0x3001;
// A folder's StoreID (the hex identifier of its store); a Link's Item (the
// linked item; Links.Item(index from 1) is kItem).
inline constexpr DISPID kStoreID = 0x3108;
inline constexpr DISPID kLinkItem = 0x2101;
// What an add-in inside the host calls besides (outlook/office.h for the
// command bars and the events):
// _Application: the Explorers and Inspectors collections (Count, Item(index
// from 1)), the version text ("11.0.6568", "9.0.0.4527").
inline constexpr DISPID kExplorers = 0x113;
inline constexpr DISPID kInspectors = 0x114;
inline constexpr DISPID kVersion = 0x115;
// _Explorer and _Inspector: the window's CommandBars; an inspector's Close
// (SaveMode), IsWordMail, Left and Top. DISPID_VALUE gives an inspector's
// caption and a folder's name (a folder's "default value").
inline constexpr DISPID kCommandBars = 0x2100;
inline constexpr DISPID kInspectorClose = 0x2103;
inline constexpr DISPID kIsWordMail = 0x2105;
inline constexpr DISPID kLeft = 0x2106;
inline constexpr DISPID kTop = 0x2107;
// Any item: its Outlook class number (kClass*), Saved, Save().
inline constexpr DISPID kClass = 0xF00A;
inline constexpr DISPID kSaved = 0xF0A3;
inline constexpr DISPID kSave = 0xF048;
// _MailItem: the HTML body (the plain one is kBody), the body's format
// (kFormat*), the sender's address type; _Inspector: the editor (kEditor*).
inline constexpr DISPID kHTMLBody = 0xF404;
inline constexpr DISPID kBodyFormat = 0xFA49;
inline constexpr DISPID kSenderEmailType = 0x0C1E;
inline constexpr DISPID kEditorType = 0x2110;
}  // namespace dispid

// An item's Class.
inline constexpr long kClassAppointment = 26;
inline constexpr long kClassContact = 40;
inline constexpr long kClassJournal = 42;
inline constexpr long kClassMail = 43;
inline constexpr long kClassTask = 48;

// A mail's BodyFormat and an inspector's EditorType.
inline constexpr long olFormatPlain = 1;
inline constexpr long olFormatHTML = 2;
inline constexpr long olFormatRichText = 3;
inline constexpr long olEditorText = 1;
inline constexpr long olEditorHTML = 2;
inline constexpr long olEditorRTF = 3;
inline constexpr long olEditorWord = 4;

// An inspector's or item's Close(SaveMode).
inline constexpr long olSave = 0;
inline constexpr long olDiscard = 1;
inline constexpr long olPromptForSave = 2;

// The mail utility objects.
namespace utildispid {
// "qvoxh32.QVContactItem"
inline constexpr DISPID kContactItem = 0xBADBAE;  // put: the Outlook contact
inline constexpr DISPID kEmail1AddressType = 0x8082;
inline constexpr DISPID kEmail1Address = 0x8083;
inline constexpr DISPID kEmail2AddressType = 0x8092;
inline constexpr DISPID kEmail2Address = 0x8093;
inline constexpr DISPID kEmail3AddressType = 0x80A2;
inline constexpr DISPID kEmail3Address = 0x80A3;
inline constexpr DISPID kPropertyByTag = 0xBADBB1;  // get (I4 tag) VARIANT
// "qvoxh32.QVMAPITable"
inline constexpr DISPID kTableSource = 1;       // put IUnknown: the Items of a contacts folder
inline constexpr DISPID kTableColumns = 3;      // put VARIANT array of I4 tags
inline constexpr DISPID kTableRestriction = 9;  // get: the restriction object
inline constexpr DISPID kTableFirstRow = 7;     // method: VARIANT array of values
// Restriction object and its nodes
inline constexpr DISPID kRestrictionClear = 1;
inline constexpr DISPID kRestrictionAddChild = 2;  // (I4 type) node; on a leaf: (I4 tag) put
inline constexpr DISPID kRestrictionApply = 4;
inline constexpr DISPID kRestrictionRestrict = 5;  // (BOOL TRUE) BOOL rows match
inline constexpr DISPID kLeafRelation = 10;        // I4: relation (property) or fuzzy level (content)
inline constexpr DISPID kLeafPropTag = 2;          // I4 property tag
inline constexpr DISPID kLeafValue = 3;            // VARIANT value
// Table cursor: the restriction's rows are walked with FindFirst and FindNext
// on the restriction object, and the table's CurrentRow reads the row there.
inline constexpr DISPID kTableCurrentRow = 15;       // get: VARIANT array like the columns, or empty
inline constexpr DISPID kRestrictionNewRoot = 8;     // (I4 kind: AND or OR) node; replaces the tree
inline constexpr DISPID kRestrictionFinish = 10;     // the tree is complete
inline constexpr DISPID kRestrictionFindFirst = 11;  // (BOOL TRUE) BOOL: a row was found
inline constexpr DISPID kRestrictionFindNext = 13;   // (BOOL TRUE) BOOL: a further row was found
// "qvoxh32.QVMailItem": a mail's sender, recipients, properties and texts.
// "Parent" (by name, late-bound) gives the mail's folder.
inline constexpr DISPID kMailAttach = 8;             // (the Outlook MailItem)
inline constexpr DISPID kMailProperty = 9;           // get (I4 tag) VARIANT
inline constexpr DISPID kMailNamedPropertyTag = 11;  // (BSTR set GUID in braces, I4 id) I4 tag
inline constexpr DISPID kMailRtfText = 13;           // get BSTR
inline constexpr DISPID kMailRecipients = 16;        // get: the recipients object
inline constexpr DISPID kMailPlainText = 20;         // get BSTR
inline constexpr DISPID kMailSender = 23;            // get: the sender object, or nothing
inline constexpr DISPID kMailSenderName = 26;        // get BSTR
inline constexpr DISPID kMailHtmlText = 34;          // get BSTR
inline constexpr DISPID kRecipientsItem = 18;        // (I4 index from 1) recipient
inline constexpr DISPID kRecipientName = 17;         // get BSTR: display name
inline constexpr DISPID kRecipientAddress = 11;      // get BSTR
inline constexpr DISPID kSenderAddress = 11;         // get BSTR
// "qvoxh32.QVMAPIUtils"
inline constexpr DISPID kBinaryToHex = 16;  // method (VARIANT) BSTR
inline constexpr DISPID kUtilsRelease = 9;  // called before the object is let go
}  // namespace utildispid

// Restriction types and relations (the MAPI values).
inline constexpr long kResAnd = 0;
inline constexpr long kResOr = 1;
inline constexpr long kResContent = 3;
inline constexpr long kResProperty = 4;
inline constexpr long kRelEq = 4;
inline constexpr long kFuzzySubstring = 1;

// Property tags the client restricts on and reads (8-bit strings, binaries).
inline constexpr long kPrEntryId = 0x0FFF0102;
inline constexpr long kPrStoreEntryId = 0x0FFB0102;
inline constexpr long kPrDisplayName = 0x3001001E;
inline constexpr long kPrCompanyName = 0x3A16001E;
inline constexpr long kPrGivenName = 0x3A06001E;
inline constexpr long kPrSurname = 0x3A11001E;
inline constexpr long kPrBusinessTelephone = 0x3A08001E;
inline constexpr long kPrBusiness2Telephone = 0x3A1B001E;
inline constexpr long kPrMobileTelephone = 0x3A1C001E;
inline constexpr long kPrHomeTelephone = 0x3A09001E;
inline constexpr long kPrOtherTelephone = 0x3A1F001E;
inline constexpr long kPrSenderAddrType = 0x0C1E001E;
// The property set of a contact's e-mail addresses, and the named ids of its
// three addresses in it. The host maps a named id of this set to the tag
// (id << 16) | type, so the three address tags are 0x8083001E, 0x8093001E
// and 0x80A3001E.
inline constexpr char kPsetidAddress[] = "{00062004-0000-0000-C000-000000000046}";
inline constexpr long kLidEmail1Address = 0x8083;
inline constexpr long kLidEmail2Address = 0x8093;
inline constexpr long kLidEmail3Address = 0x80A3;
// The e-mail addresses of a contact whose address type is not SMTP.
inline constexpr long kPrEmail1Named = static_cast<long>(0x818C001E);
inline constexpr long kPrEmail2Named = static_cast<long>(0x8190001E);
inline constexpr long kPrEmail3Named = static_cast<long>(0x8194001E);

}  // namespace kt::outlook
