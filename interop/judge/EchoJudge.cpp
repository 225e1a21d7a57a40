/*
 * Judges one echo call by turning both messages into values and comparing them under one schema
 * description. JudgeEcho looks the operation up, cuts the two SOAP bodies out of the trace, parses
 * each into a tree and reads the typed parts from the element BodyChild finds. Expected then
 * rearranges the parameters into the results they should come back as, and Comparison walks each
 * expected and returned pair down to the first difference. The first step to fail ends the call as
 * Unreadable, so a later step can count on what the earlier ones produced.
 */
#include "EchoJudge.h"

#include <optional>

#include "ShownText.h"
#include "SoapNamespaces.h"
#include "WireExchange.h"
#include "WireValues.h"

namespace interop {
namespace {

using velt::SimpleType;

// Characters of a value shown in a cell; a difference past it is shown from just before it.
constexpr size_t kShownCharacters = 80;
constexpr size_t kShownBeforeDifference = 20;

// Where a difference is: members joined by '.', items and counts after a comma.
struct Where {
    std::string text;
    bool afterMember = false;

    // Builds a longer path and leaves this one as it is, so a caller can extend the same `where`
    // for each sibling. From an empty path, Member("varStruct") then Member("varInt") gives
    // "varStruct.varInt"; after Item(2, 3) the flag is false, so the member reads "item 2 of 3,
    // varInt".
    Where Member(const std::string& name) const {
        return {text.empty() ? name : text + (afterMember ? "." : ", ") + name, true};
    }
    Where Item(size_t number, size_t count) const {
        return {(text.empty() ? "" : text + ", ") + "item " + std::to_string(number) + " of " + std::to_string(count),
                false};
    }
    Where Count() const { return {(text.empty() ? "" : text + ", ") + "count", false}; }
};

struct Difference {
    std::string where, sent, got;
    bool quoted = false;  // string values are shown in quotes
    std::string plain;    // instead of sent and got: why the value returned cannot be read

    static Difference Values(const std::string& where, const std::string& sent, const std::string& got) {
        return {where, sent, got, false, ""};
    }
    static Difference Plain(const std::string& where, const std::string& why) { return {where, "", "", false, why}; }

    std::string Words() const {
        const auto shown = [&](const std::string& value) { return quoted ? "\"" + value + "\"" : value; };
        return (where.empty() ? "" : where + ": ") +
               (plain.empty() ? "sent " + shown(sent) + ", got " + shown(got) : plain);
    }
};

// Offset of the first UTF-8 character at which `a` and `b` differ.
size_t FirstDifference(const std::string& a, const std::string& b) {
    // Offsets count bytes. The characters C3 A9 and C3 A8 part at byte 1, a continuation byte, so
    // the second loop steps back to 0 and the character is shown whole. When one text begins the
    // other, the result is the shorter one's size.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    while (at > 0 && at < a.size() && (static_cast<unsigned char>(a[at]) & 0xC0) == 0x80) --at;
    return at;
}

// Characters of a reason told in a cell.
constexpr size_t kToldCharacters = 300;

// Two different texts shown around where they part.
void ShowPair(const std::string& sent, const std::string& got, Difference& difference) {
    const size_t at = FirstDifference(sent, got);
    // Both texts are cut at the same offset so that they line up. A difference at byte 60 or
    // before is shown from the start; one at byte 100 is shown from byte 80, or a little earlier
    // if that falls inside a character.
    const size_t from = at > kShownCharacters - kShownBeforeDifference ? at - kShownBeforeDifference : 0;
    difference.sent = ShownText(sent, from, kShownCharacters);
    difference.got = ShownText(got, from, kShownCharacters);
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
    // Text that is empty or all blanks has no first character, and substr would throw on npos.
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

const char* Article(SimpleType type) { return type == SimpleType::Int ? "an" : "a"; }

// What a value is, where it is not the text of the type: "nothing", "nil", "3 items", ...
std::string Described(const WireValue& value) {
    switch (value.kind) {
        case WireValue::Kind::Missing:
            return "nothing";
        case WireValue::Kind::Nil:
            return "nil";
        case WireValue::Kind::Items:
            return std::to_string(value.items.size()) + " items";
        case WireValue::Kind::Members:
            return "a record";
        case WireValue::Kind::Text:
        case WireValue::Kind::Unreadable:
            break;
    }
    return value.text;
}

class Comparison {
public:
    // The first difference between what was sent and what came back; none when equal.
    std::optional<Difference> Compare(const WireValue& sent, const WireValue& got, const ValueType& type,
                                      const Where& where) const {
        // The returned value is tested first, so its reason is the one told when both are
        // unreadable.
        if (got.kind == WireValue::Kind::Unreadable) return Difference::Plain(where.text, got.text);
        if (sent.kind == WireValue::Kind::Unreadable) return Difference::Plain(where.text, "sent " + sent.text);
        if (sent.kind != got.kind) return KindsDiffer(sent, got, type, where);
        switch (type.kind) {
            case ValueType::Kind::Simple:
                return sent.kind == WireValue::Kind::Text ? CompareSimple(sent.text, got.text, type.simple, where)
                                                          : std::nullopt;
            case ValueType::Kind::Array:
                return CompareItems(sent, got, type.parts.front().type, where);
            case ValueType::Kind::Record:
                break;
        }
        // Members are paired by position and their own names are not compared; the type supplies
        // the name for the path and the type to compare by. Both lists must therefore follow the
        // order of `type.parts`, and the shorter one must not be longer than it.
        for (size_t i = 0; i < sent.members.size() && i < got.members.size(); ++i) {
            if (auto difference = Compare(sent.members[i].second, got.members[i].second, type.parts[i].type,
                                          where.Member(type.parts[i].name)))
                return difference;
        }
        return std::nullopt;
    }

private:
    // A value of another kind than the one sent: nothing, nil, a record, or some items.
    static std::optional<Difference> KindsDiffer(const WireValue& sent, const WireValue& got, const ValueType& type,
                                                 const Where& where) {
        // Quotes go round string text only, which keeps a returned string "nil" apart from a nil.
        // They are written here because Values leaves `quoted` false.
        const auto shown = [&](const WireValue& value) {
            if (value.kind != WireValue::Kind::Text) return Described(value);
            const std::string text = ShownText(ValueText(value.text, type.simple), 0, kShownCharacters);
            return type.simple == SimpleType::String ? "\"" + text + "\"" : text;
        };
        return Difference::Values(where.text, shown(sent), shown(got));
    }

    // A string as it is, any other value without the blanks around it.
    static std::string ValueText(const std::string& text, SimpleType type) {
        return type == SimpleType::String ? text : Trimmed(text);
    }

    static std::optional<Difference> CompareSimple(const std::string& sent, const std::string& got, SimpleType type,
                                                   const Where& where) {
        Difference difference = Difference::Values(where.text, "", "");
        if (type == SimpleType::String) {
            if (sent == got) return std::nullopt;
            difference.quoted = true;
            ShowPair(sent, got, difference);
            return difference;
        }
        const std::optional<std::string> sentValue = velt::CanonicalText(type, sent);
        const std::optional<std::string> gotValue = velt::CanonicalText(type, got);
        // Both texts must be readable as the type: the same malformed text on both sides still
        // counts as a difference. Canonical forms decide, while the message shows the trimmed
        // originals.
        if (sentValue && gotValue && *sentValue == *gotValue) return std::nullopt;
        ShowPair(Trimmed(sent), Trimmed(got), difference);
        if (!gotValue) {
            difference.got = "\"" + difference.got + "\", not " + Article(type) + " " + velt::SchemaTypeName(type);
        } else if (!sentValue) {
            difference.sent = "\"" + difference.sent + "\", not " + Article(type) + " " + velt::SchemaTypeName(type);
        }
        return difference;
    }

    std::optional<Difference> CompareItems(const WireValue& sent, const WireValue& got, const ValueType& item,
                                           const Where& where) const {
        // Counts are settled first, since the loop below indexes both lists by the sent one's
        // size. Three items sent and two returned give "count: sent 3, got 2", and no item is
        // compared.
        if (sent.items.size() != got.items.size())
            return Difference::Values(where.Count().text, std::to_string(sent.items.size()),
                                      std::to_string(got.items.size()));
        for (size_t i = 0; i < sent.items.size(); ++i)
            if (auto difference = Compare(sent.items[i], got.items[i], item, where.Item(i + 1, sent.items.size())))
                return difference;
        return std::nullopt;
    }
};

EchoJudgement Unreadable(const std::string& why) {
    return {EchoJudgement::Outcome::Unreadable, ShownText(why, 0, kToldCharacters), "", ""};
}

// The operation or response element of a message's Body; kNone with `why` when there is none.
size_t BodyChild(const WireTree& tree, const std::string& name, std::string& why) {
    const size_t root = tree.Root();
    if (root == WireTree::kNone || tree.LocalName(root) != "Envelope" || tree.Namespace(root) != velt::kEnvelopeNs) {
        why = "it is not a SOAP 1.1 envelope";
        return WireTree::kNone;
    }
    for (size_t child : tree.Children(root)) {
        // The first Body in the envelope's namespace settles the search, since every path past
        // this line returns; a Header is passed over.
        if (tree.LocalName(child) != "Body" || tree.Namespace(child) != velt::kEnvelopeNs) continue;
        // Multi-reference values may stand beside the operation's element, before it too.
        const std::vector<size_t>& inBody = tree.Children(child);
        for (size_t element : inBody) {
            // A Fault counts only in the envelope's namespace, whereas the wanted element is
            // matched by local name in any namespace. The first of the two to turn up decides.
            if (tree.LocalName(element) == "Fault" && tree.Namespace(element) == velt::kEnvelopeNs) {
                why = "it is a Fault";
                return WireTree::kNone;
            }
            if (tree.LocalName(element) == name) return element;
        }
        why = inBody.empty() ? "its Body is empty"
                             : "its Body holds <" + tree.LocalName(inBody.front()) + ">, not <" + name + ">";
        return WireTree::kNone;
    }
    why = "it has no SOAP Body";
    return WireTree::kNone;
}

// The values a correct echo returns, made of the parameters sent.
std::vector<WireValue> Expected(const EchoOperation& operation, const std::vector<WireValue>& parameters) {
    switch (operation.shape) {
        case EchoShape::Same:
            return parameters;
        case EchoShape::SimpleTypesAsStruct: {
            WireValue record;
            record.kind = WireValue::Kind::Members;
            // Parameter i becomes member i under the record's own name for it, so inputString is
            // expected back as varString. This needs the parameters in the record's member order,
            // and no more of them than it has members.
            for (size_t i = 0; i < parameters.size(); ++i)
                record.members.emplace_back(operation.results.front().type.parts[i].name, parameters[i]);
            return {record};
        }
        case EchoShape::StructAsSimpleTypes: {
            std::vector<WireValue> members;
            for (const auto& member : parameters.front().members) members.push_back(member.second);
            // A record parameter that is nil, missing or unreadable stands itself for each of the
            // three results, so a nil record should come back as three nils. The 3 must match the
            // operation's result count, because JudgeEcho indexes this list by result.
            if (parameters.front().kind != WireValue::Kind::Members) members.assign(3, parameters.front());
            return members;
        }
        case EchoShape::Nothing:
            break;
    }
    return {};
}

}  // namespace

EchoJudgement JudgeEcho(const std::string& service, const std::string& operationName, const std::string& piece,
                        WireTree::Deadline deadline) {
    const EchoService* described = FindEchoService(service);
    const EchoOperation* operation = described ? FindEchoOperation(*described, operationName) : nullptr;
    if (!operation) return Unreadable("velt-interop knows no operation " + operationName + " of " + service);
    WireExchange exchange;
    std::string why;
    if (!CutExchange(piece, exchange, why)) return Unreadable(why);

    WireTree request, reply;
    // The request is read before the reply, so when neither can be read the request's reason is
    // told. The one deadline covers both parses and both ReadParts calls.
    if (!request.Parse(exchange.request, deadline, why)) return Unreadable("the request cannot be read: " + why);
    const size_t called = BodyChild(request, operation->name, why);
    if (called == WireTree::kNone) return Unreadable("the request cannot be read: " + why);
    if (!reply.Parse(exchange.reply, deadline, why)) return Unreadable("the reply cannot be read: " + why);
    const size_t response = BodyChild(reply, operation->name + "Response", why);
    if (response == WireTree::kNone) return Unreadable("the reply cannot be read: " + why);

    if (operation->shape == EchoShape::Nothing) {
        if (!reply.Children(response).empty())
            return {EchoJudgement::Outcome::Differs,
                    ShownText("the response holds <" + reply.LocalName(reply.Children(response).front()) + ">; " +
                              operation->name + " returns nothing",
                          0, kToldCharacters),
                    "", ""};
        return {EchoJudgement::Outcome::Equal, "", "", ""};
    }
    const std::vector<WireValue> expected =
        Expected(*operation, ReadParts(request, called, operation->parameters, described->style, deadline));
    const std::vector<WireValue> returned = ReadParts(reply, response, operation->results, described->style, deadline);
    // A lone result needs no name in front of its path. With three results the name leads, as in
    // "Int: sent 5, got 6".
    const bool several = operation->results.size() > 1;
    for (size_t i = 0; i < operation->results.size(); ++i) {
        const Part& result = operation->results[i];
        const Where where = several ? Where().Member(result.name) : Where();
        // Reasons given as plain text are escaped here for the first time. Values already passed
        // through ShownText come out the same, since its escapes are plain ASCII, but the limit
        // can cut `words` while `sent` and `got` stay whole.
        if (const auto difference = Comparison().Compare(expected[i], returned[i], result.type, where))
            return {EchoJudgement::Outcome::Differs, ShownText(difference->Words(), 0, kToldCharacters), difference->sent,
                    difference->got};
    }
    return {EchoJudgement::Outcome::Equal, "", "", ""};
}

}  // namespace interop
