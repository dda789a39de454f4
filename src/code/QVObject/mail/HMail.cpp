// The stored received mail (see HMail.h). The raw message is read only when
// a property or method needs it, and the derived bodies are stored, so a
// mail read again needs no MIME parsing.
#include "QVObject/mail/HMail.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "QVObject/mailformat/MailAddressEncode.h"
#include "QVObject/mailformat/MailAddressSplit.h"
#include "QVObject/myfolder/PersonalReadRules.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HRegex.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "objects/shell/StoredFilePaths.h"
#include "script/HtmlToText.h"
#include "script/TextCutting.h"

namespace {

// One lookup for the whole process, set through SetOwnAddressLookup. While it is null, GetReplyCc
// leaves no address out.
HBasicString<> (*g_ownAddress)(uint32_t) = nullptr;

bool Is(const char* name, const char* wanted)
{
    return CompareNoCase(name, wanted, -1, -1) == 0;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    const int length = static_cast<int>(std::strlen(prefix));
    // The length test keeps a text shorter than the prefix from matching; after it, only the first
    // length characters are compared.
    return static_cast<int>(std::strlen(text)) >= length && CompareNoCase(text, prefix, length, length) == 0;
}

HBasicString<> FromBuffer(const ByteBuffer& buffer)
{
    // An empty buffer is replaced by "", so its text pointer is not used when there is nothing in
    // it.
    HBasicString<> text(buffer.length ? buffer.Text() : "", static_cast<int>(buffer.length));
    text.RepairUTF8();
    return text;
}

// The whole file, or false when it cannot be opened or is empty.
bool ReadWholeFile(const char* path, char*& bytes, uint32_t& length)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    // A failed seek or tell gives -1 and is treated like an empty file. The upper bound keeps the
    // size within the 32-bit length handed back.
    if (size <= 0 || size >= UINT32_MAX || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    bytes = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!bytes) {
        std::fclose(file);
        HTHROW(HToolsException, 2);
    }
    // The length is what was really read, which may be less than the measured size, and the
    // terminator goes right behind it. On success the buffer passes to the caller, who must
    // release it.
    length = static_cast<uint32_t>(std::fread(bytes, 1, static_cast<size_t>(size), file));
    bytes[length] = '\0';
    std::fclose(file);
    if (length == 0) {
        std::free(bytes);
        return false;
    }
    return true;
}

bool IsMultipartKind(int32_t kind)
{
    // This is a range test, so it depends on the multipart kinds standing next to each other in
    // the enumeration, from kMailAlternative to kMailMultipart.
    return kind >= kMailAlternative && kind <= kMailMultipart;
}

// Folded header text as one line: every line break with the blanks around
// it becomes one blank.
HBasicString<> Unfold(const HBasicString<>& text)
{
    // A break counts as folding only when a blank or tab follows it, so "A,\r\n\tB" becomes "A, B"
    // while a break directly before a letter stays.
    static HRegex folding("[ \\t]{0,78}[\\r\\n]{1,78}[ \\t]{1,78}", true, false, false);
    HBasicString<> out;
    return folding.ReplaceAll(text.GetText(), " ", out) >= 0 ? out : text;
}

bool HoldsPath(HObject* items, const HBasicString<>& path)
{
    auto* vector = InterfaceOf<HVector>(items);
    // Without a vector no path counts as held, so the walk leaves no body part out.
    if (!vector)
        return false;
    HValue value;
    value.SetString(path);
    return vector->Contains(value) != 0;
}

// The leaf parts of list from index n on, depth first.
HMailPart* FindLeaf(HMailParts* list, int32_t& n, int depth)
{
    // n is shared by reference across the recursion and counts down at each leaf. For the tree A,
    // (B, C) and n = 2, A lowers it to 1, B to 0, and C is returned. A part that still has
    // children at the depth limit counts as a leaf itself.
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        HMailPart* part = list->GetAt(i);
        HMailParts* children = part->GetParts();
        if (children->GetCount() > 0 && depth < HMail::kMaxPartDepth) {
            if (HMailPart* found = FindLeaf(children, n, depth + 1))
                return found;
        } else if (n-- == 0) {
            return part;
        }
    }
    return nullptr;
}

bool Visit(HMailParts* list, HMail::MultiPartFunctor& functor, bool excludeInline, HObject* bodyParts, int depth)
{
    // Lists nested too deeply are passed over. The answer is still true, because false would end
    // the whole walk.
    if (depth > HMail::kMaxPartDepth)
        return true;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        HMailPart* part = list->GetAt(i);
        // The kind tested next is settled by Classify, so this must come first. Unlike FindLeaf,
        // this walk branches on the kind and not on the child count: a multipart without children
        // reaches the functor not at all.
        part->Classify();
        if (IsMultipartKind(part->GetKind())) {
            if (!Visit(part->GetParts(), functor, excludeInline, bodyParts, depth + 1))
                return false;
            continue;
        }
        if (excludeInline && part->GetProperty("IsInline")->GetInt() != 0)
            continue;
        if (bodyParts && HoldsPath(bodyParts, part->GetPartNumber()))
            continue;
        if (functor(part) == 0)
            return false;
    }
    return true;
}

// Keeps only a reference, so the list must outlive the functor. It answers 1 for each part and so
// never stops the walk.
class CollectParts : public HMail::MultiPartFunctor {
public:
    explicit CollectParts(HMailPartTmpList& list) : m_list(list) {}
    int operator()(HMailPart* part) override
    {
        m_list.Add(part);
        return 1;
    }

private:
    HMailPartTmpList& m_list;
};

bool Argument(HArgs& args, int32_t index, bool fallback)
{
    // The fallback applies only when the argument is absent; a passed 0 counts as false even where
    // the fallback is true.
    return args.GetCount() > index ? args.GetAt(index)->GetInt() != 0 : fallback;
}

} // namespace

const HValue* MailSizeKB(HTarget* mail, HValue& answer)
{
    // The qualified call reads the stored value directly and bypasses a GetProperty override of
    // the mail class.
    const HValue* size = mail->HTarget::GetProperty("Size");
    if (size->IsEmpty())
        return &HValue::GetNullValue();
    // Rounds up to whole kilobytes: 1024 gives 1023 / 1024 + 1 = 1, and 1025 gives 1024 / 1024 + 1
    // = 2.
    return &answer.SetInt((size->GetInt() - 1) / 1024 + 1);
}

HBasicString<> MailFromPart(const char* from, bool name)
{
    HBasicString<> display, address;
    SplitMailAddress(from, display, address);
    return name && !display.IsEmpty() ? display : address;
}

void HMail::SetOwnAddressLookup(HBasicString<> (*lookup)(uint32_t))
{
    g_ownAddress = lookup;
}

HMail::HMail(HDatabase* store) : HTarget(store) {}

HMail::~HMail() = default;

void* HMail::GetInterface(int kind)
{
    // The cast matters because HCollection is a further base with its own address inside the
    // object. A void pointer carries no type, so the caller must get exactly the pointer it will
    // cast back to.
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : HTarget::GetInterface(kind);
}

const HValue* HMail::Text(const HBasicString<>& text)
{
    // The answer lives in the one m_answer of this mail. The next computed property or method
    // result overwrites it, so a caller that needs two results must copy the first.
    return &m_answer.SetString(text);
}

const HValue* HMail::UpgradedProperty(const char* name)
{
    UpgradeScheme(false, "");
    return HTarget::GetProperty(name);
}

// Computed names are tried first and the rest falls through to the stored properties. Stored
// values are read with HTarget::GetProperty throughout, since a plain call would come back into
// this method.
const HValue* HMail::GetProperty(const char* name)
{
    if (Is(name, "Unread"))
        return HTarget::GetProperty("Read")->GetInt() == 0 ? &GetTrueValue() : &HValue::GetNullValue();
    if (Is(name, "FileAttached")) {
        // Decided from the stored content type alone, so listing mails does not need their raw
        // messages for this.
        HBasicString<> type = HTarget::GetProperty("CT")->GetString();
        type.MakeLower();
        return type.Find("multipart/mixed") >= 0 ? &GetTrueValue() : &HValue::GetNullValue();
    }
    if (Is(name, "SizeKB"))
        return MailSizeKB(this, m_answer);
    const struct {
        const char* name;
        HBasicString<> HMailCore::*field;
    } kParsed[] = {
        {"ContentType", &HMailCore::contentType},
        {"MIMEType", &HMailCore::mimeType},
        {"MainType", &HMailCore::mainType},
        {"SubType", &HMailCore::subType},
    };
    for (const auto& parsed : kParsed) {
        if (Is(name, parsed.name)) {
            // The four fields are filled by Classify, so it has to run before one of them is read
            // through the member pointer.
            Classify();
            return Text(this->*parsed.field);
        }
    }
    if (Is(name, "Type")) {
        Classify();
        return Text(HBasicString<>(GetMailPartKindName(m_kind)));
    }
    if (Is(name, "FileName")) {
        ResolveFileName();
        return Text(fileName);
    }
    if (Is(name, "CharSet"))
        return Text(GetCharSet());
    // These four are derived values, so each read first makes sure the scheme upgrade has run.
    for (const char* body : {"Data", "DataPath", "HtmlData", "HtmlDataPath"})
        if (Is(name, body))
            return UpgradedProperty(body);
    if (Is(name, "FromName") || Is(name, "FromMail"))
        return Text(MailFromPart(HTarget::GetProperty("From")->GetString(), Is(name, "FromName")));
    if (Is(name, "OrgName"))
        return HTarget::GetProperty("Organization");
    if (Is(name, "ReplyTo"))
        return Text(GetReplyTo());
    if (Is(name, "ReplyCc"))
        return Text(GetReplyCc());
    if (Is(name, "ReplySubject") || Is(name, "ForwardSubject")) {
        const char* prefix = Is(name, "ReplySubject") ? "Re: " : "Fwd: ";
        const char* subject = HTarget::GetProperty("Subject")->GetString();
        // A prefix already there is not repeated: "RE: Offer" stays as it is. The blank belongs to
        // the prefix, so "Re:Offer" becomes "Re: Re:Offer".
        HBasicString<> text = StartsWithNoCase(subject, prefix) ? "" : prefix;
        text += subject;
        return Text(text);
    }
    if (Is(name, "ReplyContents")) {
        const HValue* data = UpgradedProperty("Data");
        // Without a text body there is nothing to quote, and the answer is the empty value, not an
        // empty text.
        if (data->GetTag() != HValue::kString)
            return &HValue::GetNullValue();
        HBasicString<> quoted;
        QuoteText(data->GetString(), quoted);
        return Text(quoted);
    }
    if (Is(name, "ForwardContents"))
        return UpgradedProperty("Data");
    if (Is(name, "ExifOrientation"))
        return &m_answer.SetInt(GetExifOrientation());
    return HTarget::GetProperty(name);
}

int HMail::SetProperty(const char* name, const HValue& value)
{
    if (Is(name, "Prefix"))
        m_prefix = value.GetString();
    else if (Is(name, "Key"))
        m_key = value.GetString();
    else
        return HTarget::SetProperty(name, value);
    // A page may name the folder of the raw message: it is then read only
    // when the acting user may read files there.
    m_keyFromScript = true;
    return 1;
}

HObject* HMail::GetObject(const char* name)
{
    return Is(name, "Parts") ? GetPartList() : HTarget::GetObject(name);
}

const HValue* HMail::Call(const char* method, HArgs& args)
{
    if (Is(method, "Contents")) {
        if (MimeEntity* entity = GetEntity()) {
            // The whole message is wrapped as a part with the empty path, so the mail is written
            // by the same code as a single part.
            HMailPart whole(entity, this, "");
            whole.WriteContents(args);
        }
    } else if (Is(method, "Reload")) {
        Reload(args);
    } else if (Is(method, "GetPartFromPath")) {
        HObject* part = GetPartFromPath(args.GetCount() > 0 ? args.GetAt(0)->GetString() : "");
        if (part)
            return &m_answer.SetObject(part);
    } else if (Is(method, "GetAllAttachmentParts")) {
        return &m_answer.SetObject(GetAllAttachmentParts(args));
    }
    return &HValue::GetNullValue();
}

void HMail::Reload(HArgs& args)
{
    const char* wanted = args.GetCount() > 0 ? args.GetAt(0)->GetString() : "";
    // Only a charset other than the stored one forces a new decoding. With "CharSet" at "utf-8",
    // asking for "utf-8" does nothing more than a pending upgrade. "-" differs from a real charset
    // name and is passed on as empty, which leaves the choice to the declared or detected charset.
    const bool differs = *wanted && std::strcmp(wanted, HTarget::GetProperty("CharSet")->GetString()) != 0;
    UpgradeScheme(differs, std::strcmp(wanted, "-") == 0 ? "" : wanted);
}

HMailPartTmpList* HMail::GetAllAttachmentParts(HArgs& args)
{
    // The list is a member and is reused, so the result of an earlier call changes with the next
    // one.
    m_attachments.RemoveAll();
    CollectParts collect(m_attachments);
    // By default inline parts are included and the parts that supplied the bodies are left out.
    WalkParts(collect, Argument(args, 0, false), Argument(args, 1, true));
    return &m_attachments;
}

bool HMail::MayReadScriptSource()
{
    // A folder set through SetPersonalOwner needs no check; one set through SetProperty does.
    if (!m_keyFromScript)
        return true;
    HBasicString<> id;
    id.Format("%lu", static_cast<unsigned long>(GetID()));
    // In the "Personal" folder the rule for personal files decides, given the same prefix, key and
    // object id that make up the path. Under other prefixes only an administrator may read.
    if (std::strcmp(m_prefix.GetText(), "Personal") == 0)
        return MayReadPersonalFile({m_prefix.GetText(), m_key.GetText(), id.GetText()});
    return GetGeneralSystem()->IsAdmin();
}

MimeEntity* HMail::GetEntity()
{
    MimeEntity& source = m_source.entity;
    if (source.text)
        return &source;
    // The permission is settled before the path is built or the file opened.
    if (m_prefix.IsEmpty() || !MayReadScriptSource())
        return nullptr;
    HBasicString<> path;
    if (!MakeFilePath(path, m_prefix.GetText(), m_key.GetText(), GetID(), 0))
        return nullptr;
    char* bytes = nullptr;
    uint32_t length = 0;
    if (!ReadWholeFile(path.GetText(), bytes, length))
        return nullptr;
    // The buffer is handed to the entity, which m_source frees with the mail. The parts point into
    // it, so m_source is declared before them and destroyed after them.
    if (!source.AdoptText(bytes, 0, length, 0))
        HTHROW(HToolsException, 2);
    return &source;
}

void HMail::SetCharSetFromCore(const HMailCore& core)
{
    // An unknown charset leaves the stored "CharSet" as it is and does not blank it.
    if (!core.charset.IsEmpty())
        SetProperty("CharSet", core.charset);
    if (core.convertFailure != 0)
        SetProperty("ConvertFailure", 1);
}

int HMail::UpgradeScheme(bool force, const char* decodeCharset)
{
    if (!force && HTarget::GetProperty("MailSchemeVer")->GetInt() == kSchemeVersion)
        return 1;
    // Both are tested before anything is removed, so a mail whose raw message cannot be read keeps
    // the bodies it has stored.
    if (!Classify() || !GetEntity())
        return 0;
    // StoreBodies writes only what the new decoding yields. Without this removal, a value from an
    // earlier decoding, such as an old "ConvertFailure", would stay beside the new ones.
    for (const char* name : {"Data", "HtmlData", "DataPath", "HtmlDataPath", "CharSet", "ConvertFailure"})
        RemoveProperty(name);
    MailBodyAccumulator plain, html;
    HStringArray bodyParts;
    CollectBodies(plain, html, decodeCharset ? decodeCharset : "", bodyParts);
    StoreBodies(plain, html, bodyParts);
    StoreRawAddresses();
    // With neither body present no charset was recorded by StoreBodies, so that of the first leaf
    // part is taken.
    if (plain.body.length == 0 && html.body.length == 0) {
        if (HMailPart* leaf = FindLeafPart(0)) {
            leaf->Classify();
            SetCharSetFromCore(*leaf);
        }
    }
    // Written last: if a first upgrade is broken off by an exception, the version is still missing
    // and the next read starts again.
    SetProperty("MailSchemeVer", kSchemeVersion);
    return 1;
}

void HMail::StoreBodies(MailBodyAccumulator& plain, MailBodyAccumulator& html, const HStringArray& bodyParts)
{
    if (plain.body.length > 0) {
        SetProperty("Data", FromBuffer(plain.body));
        // The plain text came from the first body part that gave no HTML.
        for (int32_t i = 0; i < bodyParts.GetSize(); ++i) {
            // With body parts ".0" and ".1" and the HTML from ".0", the loop passes over ".0" and
            // stores ".1". Without HTML the first path is taken at once.
            if (html.body.length == 0 || bodyParts.GetAt(i).Compare(html.partNumber.GetText()) != 0) {
                SetProperty("DataPath", bodyParts.GetAt(i));
                break;
            }
        }
        SetCharSetFromCore(*this);
    }
    if (html.body.length > 0) {
        const HBasicString<> htmlText = FromBuffer(html.body);
        SetProperty("HtmlData", htmlText);
        SetProperty("HtmlDataPath", html.partNumber);
        SetCharSetFromCore(*this);
        // "Data" is made from the HTML only when the mail has no plain text of its own, so a real
        // plain body is not overwritten.
        if (plain.body.length == 0) {
            HBasicString<> text;
            HtmlToText(htmlText, text);
            SetProperty("Data", text);
        }
    }
    auto* items = InterfaceOf<HVector>(GetChildObject(this, "ContentParts", IFACE_VECTOR, "Items"));
    if (!items)
        return;
    // A repeated upgrade finds the vector of the previous one, so it is emptied before the paths
    // are added. WalkParts reads these paths to leave out the body parts.
    items->RemoveAll();
    for (int32_t i = 0; i < bodyParts.GetSize(); ++i) {
        HValue path;
        items->Add(path.SetString(bodyParts.GetAt(i)));
    }
}

void HMail::StoreRawAddresses()
{
    for (const char* header : {"To", "Cc"}) {
        const std::string property = std::string(header) + "Raw";
        // A value already stored is kept, also on a forced upgrade.
        if (*HTarget::GetProperty(property.c_str())->GetString())
            continue;
        HByteBuffer raw;
        // Reads the entity directly, which relies on UpgradeScheme having loaded it through
        // GetEntity.
        if (m_source.entity.GetRawHeader(header, raw, nullptr) && raw.length > 0)
            SetProperty(property.c_str(), FromBuffer(raw));
    }
}

HMailParts* HMail::GetPartList()
{
    // Without a raw message nothing is filled, so a later call tries again, for instance after the
    // folder has been set.
    if (!m_parts.IsFilled())
        if (MimeEntity* entity = GetEntity())
            m_parts.Fill(entity, this, "");
    return &m_parts;
}

HObject* HMail::GetPartFromPath(const char* path)
{
    if (!path || !*path)
        return this;
    HMailParts* list = GetPartList();
    HMailPart* reached = nullptr;
    // Each number is an index into the list reached so far: ".1.0" takes part 1 of the mail, then
    // part 0 of that part's list.
    for (const char* step = path; *step;) {
        while (*step == '.')
            ++step;
        // Requiring a digit keeps strtol from accepting a sign or leading blanks and guarantees
        // that each round moves forward. A trailing dot, as in ".1.", also ends here with null.
        if (!std::isdigit(static_cast<unsigned char>(*step)))
            return nullptr;
        char* end = nullptr;
        const long index = std::strtol(step, &end, 10);
        // The range is tested before the cast, so an oversized index is not cut down to a valid
        // one.
        reached = index <= INT32_MAX ? list->GetAt(static_cast<int32_t>(index)) : nullptr;
        if (!reached)
            return nullptr;
        list = reached->GetParts();
        step = end;
    }
    return reached;
}

HMailPart* HMail::FindLeafPart(int32_t n)
{
    // A negative n would never reach zero in the countdown of FindLeaf, so it is turned away here.
    return n < 0 ? nullptr : FindLeaf(GetPartList(), n, 0);
}

bool HMail::WalkParts(MultiPartFunctor& functor, bool excludeInline, bool excludeBodyParts)
{
    // The upgrade must come first, because it writes the "ContentParts" list read on the next
    // line.
    UpgradeScheme(false, "");
    HObject* bodyParts = excludeBodyParts ? HTarget::GetObject("ContentParts") : nullptr;
    return Visit(GetPartList(), functor, excludeInline, bodyParts, 0);
}

void HMail::SetPersonalOwner(const char* userKey)
{
    m_prefix = "Personal";
    m_key = userKey;
    m_keyFromScript = false;
}

uint32_t HMail::GetContentLength(const char* userKey, const char* mimeType)
{
    // The owner is set first because it decides where the raw message is looked for.
    SetPersonalOwner(userKey);
    return GetBodySize(mimeType);
}

HBasicString<> HMail::GetCharSet()
{
    // A charset already known from decoding wins over the one declared in the header.
    if (!charset.IsEmpty())
        return charset;
    HBasicString<> type;
    if (Classify()) {
        // For a multipart mail the declaration is looked for in its first leaf, as that part holds
        // the text.
        HMailPart* leaf = IsMultipartKind(m_kind) ? FindLeafPart(0) : nullptr;
        type = leaf ? HBasicString<>(leaf->GetProperty("ContentType")->GetString()) : contentType;
    }
    const int at = type.FindNoCase("charset=");
    if (at < 0)
        return HBasicString<>();
    // The 8 is the length of "charset=". From text/plain; charset="utf-8"; format=flowed this
    // leaves "utf-8"; format=flowed, the cut at the semicolon leaves "utf-8", and the quotes go
    // last.
    HBasicString<> value = type.Mid(at + 8);
    const int semicolon = value.FindChar(';');
    if (semicolon >= 0)
        value = value.Left(semicolon);
    value.TrimLeft();
    value.TrimRight();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (value.GetLength() >= 2 && value.GetText()[0] == '"' && value.GetText()[value.GetLength() - 1] == '"')
        value = value.Mid(1, value.GetLength() - 2);
    value.RepairUTF8();
    return value;
}

HBasicString<> HMail::GetReplyTo()
{
    // Must be the HTarget version: this class answers "ReplyTo" by calling this method, so a plain
    // GetProperty would recurse without end. The order is the stored value, then the raw header,
    // then "From".
    HBasicString<> replyTo = HTarget::GetProperty("ReplyTo")->GetString();
    if (replyTo.IsEmpty() && GetEntity()) {
        HByteBuffer header;
        if (m_source.entity.GetHeader("Reply-To", header, nullptr))
            replyTo = HBasicString<>(header.length ? header.Text() : "");
        replyTo.RepairUTF8();
    }
    if (replyTo.IsEmpty())
        replyTo = HTarget::GetProperty("From")->GetString();
    return replyTo;
}

HBasicString<> HMail::GetReplyCc()
{
    // The raw headers are preferred, since they are split into entries before names are decoded,
    // and a comma inside an encoded name then cannot split an entry.
    HBasicString<> to = Unfold(HBasicString<>(HTarget::GetProperty("ToRaw")->GetString()));
    HBasicString<> cc = Unfold(HBasicString<>(HTarget::GetProperty("CcRaw")->GetString()));
    // Until the raw texts are stored, or when the mail had none, the stored "To" and "Cc" serve
    // instead. Their entries are copied as they stand, without a second decoding.
    const bool decoded = to.IsEmpty() && cc.IsEmpty();
    if (decoded) {
        to = HTarget::GetProperty("To")->GetString();
        cc = HTarget::GetProperty("Cc")->GetString();
    }
    HBasicString<> joined = to;
    if (!to.IsEmpty() && !cc.IsEmpty())
        joined += ", ";
    joined += cc.GetText();
    HBasicString<> own;
    if (g_ownAddress && GetGeneralSystem()->GetLoginUser())
        own = g_ownAddress(HTarget::GetProperty("MailAccountID")->GetDWord());
    HStringList entries, addresses;
    ParseAddressList(joined.GetText(), entries, true, false);
    ParseAddressList(joined.GetText(), addresses, false, false);
    // Both lists come from the same text and are paired by position: the entry is written out, the
    // bare address is compared. With different counts the pairing would be wrong, so the answer is
    // empty.
    if (entries.GetCount() != addresses.GetCount())
        return HBasicString<>();
    HBasicString<> out;
    auto* address = addresses.GetHeadPosition();
    for (auto* entry = entries.GetHeadPosition(); entry && address; entry = entry->pNext, address = address->pNext) {
        if (!own.IsEmpty() && address->item.Compare(own.GetText()) == 0)
            continue;
        // Tested on the output and not on the position, so leaving out the first entry does not
        // leave a leading comma.
        if (!out.IsEmpty())
            out += ", ";
        if (decoded) {
            out += entry->item.GetText();
            continue;
        }
        HBasicString<> name, bare;
        SplitAndDecodeMailAddress(entry->item.GetText(), name, bare);
        if (name.IsEmpty()) {
            out += bare.GetText();
        } else {
            out += "\"";
            out += name.GetText();
            out += "\" <";
            out += bare.GetText();
            out += ">";
        }
    }
    return out;
}

HIterator* HMail::GetIterator()
{
    // The mail is its own iterator and holds the state of a single walk, so a second call restarts
    // the walk for everyone using it.
    m_walk = GetPartList()->GetIterator();
    m_pendingPart = nullptr;
    m_suspended.clear();
    return this;
}

int HMail::HasNext()
{
    // A part already found stays pending until GetNext takes it, so repeated calls do not skip
    // parts.
    if (m_pendingPart)
        return 1;
    while (m_walk) {
        // A list at its end gives way to the one it was entered from, which goes on behind the
        // part just finished. With none left the walk is over.
        while (!m_walk->HasNext()) {
            if (m_suspended.empty()) {
                m_walk = nullptr;
                return 0;
            }
            m_walk = m_suspended.back();
            m_suspended.pop_back();
        }
        HObject* part = m_walk->GetNext();
        auto* children = InterfaceOf<HCollection>(part->GetObject("Parts"));
        HIterator* inner = children ? children->GetIterator() : nullptr;
        // A part with children is entered and not returned itself. Once ten lists are suspended, a
        // part is returned as a leaf even if it has children.
        if (inner && inner->HasNext() && m_suspended.size() < static_cast<size_t>(kMaxPartDepth)) {
            m_suspended.push_back(m_walk);
            m_walk = inner;
            continue;
        }
        m_pendingPart = part;
        return 1;
    }
    return 0;
}

HObject* HMail::GetNext()
{
    // A part is ready only after HasNext has found one, so HasNext must come before each call;
    // otherwise the base class answers.
    if (!m_pendingPart)
        return HIterator::GetNext();
    HObject* part = m_pendingPart;
    m_pendingPart = nullptr;
    return part;
}
