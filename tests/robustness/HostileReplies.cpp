/*
 * Makes the replies that a scripted server gives to three SOAP client programs, some sound and
 * others broken on purpose. TargetOf turns a client and a slot into a target: one call, the markup
 * of its results with "{}" where a single value goes, and the sound value for that place. Each
 * entry of HostileCases holds a function that makes a ScriptedReply from such a target. The
 * helpers build a reply in layers, from results to wrapper to envelope to HTTP, and a hostile case
 * alters one layer and keeps the rest sound, so that a failed call points at what was altered.
 */
#include "HostileReplies.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <utility>

#include "Envelopes.h"

using velt::test::Client;

using velt::test::ScriptedReply;

namespace {

using velt::test::kSoap12EnvelopeNs;
constexpr const char* kEnvelopeNs = velt::test::kSoapEnvelopeNs;
constexpr const char* kOperationsNs = velt::test::kInteropOperationsNs;

// Replaces the first "{}" only, and returns a pattern without one unchanged. With the value "2",
// "xsd:string[{}]" becomes "xsd:string[2]". The value goes in as it stands, with no XML escaping,
// which is what lets a case put an entity reference in the slot.
std::string Filled(const std::string& pattern, const std::string& value) {
    const size_t at = pattern.find("{}");
    return at == std::string::npos ? pattern : pattern.substr(0, at) + value + pattern.substr(at + 2);
}

// The prolog follows the XML declaration with no line break, and the reasons table counts on it.
// The declaration is 38 characters and "<!DOCTYPE SOAP-ENV:Envelope [" another 29, which gives the
// column 67 expected for a refused DOCTYPE. Changing either text moves that column.
std::string Envelope(const std::string& body, const std::string& prolog = "", const char* envelopeNs = kEnvelopeNs) {
    velt::test::EnvelopeParts parts = velt::test::WithProlog("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + prolog);
    parts.envelopeNs = envelopeNs;
    return velt::test::Envelope(body, parts);
}

// The response wrapper holding `results`, then `extra`.
std::string Wrapper(const Target& target, const std::string& results, const std::string& extra = "",
                    const std::string& name = "", const char* ns = kOperationsNs) {
    // An empty name stands for the target's own wrapper, so a caller can change the namespace
    // alone by passing empty strings before it.
    const std::string element = "ns1:" + (name.empty() ? target.wrapper : name);
    const std::string style =
        target.encoded ? " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"" : "";
    return "<" + element + " xmlns:ns1=\"" + ns + "\"" + style + ">" + results + extra + "</" + element + ">";
}

// The target's wrapper with the slot holding `value`.
std::string Response(const Target& target, const std::string& value, const std::string& extra = "") {
    // The extra markup lands inside the wrapper, after the results, so the slot and the values
    // around it stay as a sound reply has them.
    return Wrapper(target, Filled(target.results, value), extra);
}

// The baseline that many cases cut, reframe or delay. It is sound only for targets with a fixed
// sound value; the DateTime slot has none and would come out empty.
std::string SoundEnvelope(const Target& target) { return Envelope(Response(target, target.sound)); }

ScriptedReply Xml(std::string body) { return ScriptedReply::Xml(std::move(body)); }

// Changes nothing but the slot, so the envelope, the wrapper and the neighbouring values cannot be
// the cause of a failure.
ScriptedReply WithValue(const Target& target, const std::string& value) {
    return Xml(Envelope(Response(target, value)));
}

// `wire` sent as it stands, the connection closed after it.
ScriptedReply RawThenClose(std::string wire) {
    ScriptedReply reply;
    reply.raw = std::move(wire);
    reply.closeSilently = true;
    return reply;
}

// Takes one framing header without its line end and closes the head with the blank line, so
// callers append the body bytes directly.
std::string Head(const std::string& framing) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n" + framing + "\r\n\r\n";
}

ScriptedReply Status(int status, std::string contentType, std::string body, velt::test::HeaderFields extra = {}) {
    ScriptedReply reply;
    reply.status = status;
    reply.headers = std::move(extra);
    reply.headers.emplace_back("Content-Type", std::move(contentType));
    reply.body = std::move(body);
    return reply;
}

// The body stays empty, which is why the reasons table expects "(empty body)" after the status for
// both redirects.
ScriptedReply Redirect(int status, const Target& target, const CaseContext& context) {
    // Following it would reach a sound answer and hide the failure.
    return Status(status, "text/html", "", {{"Location", context.serverUrl + "/healthy" + target.endpoint}});
}

ScriptedReply Slow(const Target& target) {
    ScriptedReply reply = Xml(SoundEnvelope(target));
    // Bytes keep coming once a second, so a limit on silence alone would not end the call. The
    // reply is hundreds of bytes long and would take minutes, while the reasons table expects the
    // client to give up under a limit of 3.0 s.
    reply.delayPerByte = std::chrono::milliseconds(1000);
    return reply;
}

ScriptedReply NeverAnswer(const Target&) {
    ScriptedReply reply;
    reply.action = ScriptedReply::Action::NeverAnswer;
    return reply;
}

// A 200 reply whose body is `size` bytes: the target's sound reply with its slot value
// made of as many "x" as it takes, streamed in pieces so that it is never held whole.
// Chunked, only counting tells the reader how much has come.
ScriptedReply Streamed(const Target& target, size_t size, bool chunked) {
    const std::string body = SoundEnvelope(target);
    // The first occurrence must be the slot itself. It is for the Structure targets used here:
    // their sound text occurs once, and the inner record's similar string is shorter and does not
    // match.
    const size_t at = body.find(target.sound);
    // Puts a piece into chunked form: its length in hex, a line end, the bytes, a line end. A full
    // piece of 1048576 bytes is headed "100000". An empty piece is returned bare, because a chunk
    // of length zero would end the body.
    auto framed = [chunked](std::string piece) {
        if (!chunked || piece.empty()) return piece;
        std::ostringstream size;
        size << std::hex << piece.size();
        return size.str() + "\r\n" + piece + "\r\n";
    };
    // The rest of the envelope after the slot. When chunked, the closing zero-length chunk is
    // joined to it, so the body ends properly and only its size is out of the ordinary.
    std::string tail = framed(body.substr(at + target.sound.size())) + (chunked ? "0\r\n\r\n" : "");
    ScriptedReply reply;
    reply.raw = Head(chunked ? "Transfer-Encoding: chunked" : "Content-Length: " + std::to_string(size)) +
                framed(body.substr(0, at));
    // The envelope without its sound value takes body.size() - sound.size() bytes, and the filler
    // makes up the rest of `size`. For a body of 600 bytes with a sound value of 28, a size of
    // 209715200 leaves 209714628 bytes of filler. `size` must not be less than the envelope part,
    // or the unsigned result wraps. Chunk framing is not counted.
    size_t left = size - body.size() + target.sound.size();
    // The lambda owns copies of its state, since it runs after this function has returned. It is
    // mutable because each call lowers `left` and hands out the next piece.
    reply.stream = [left, tail, framed]() mutable {
        constexpr size_t kPiece = 1 << 20;
        // Once the filler is used up, one call gives the tail and leaves it empty, so later calls
        // give an empty string rather than the tail again.
        if (left == 0) return std::exchange(tail, std::string());
        const size_t piece = std::min(left, kPiece);
        left -= piece;
        return framed(std::string(piece, 'x'));
    };
    return reply;
}

// Half the sound reply, then a TCP reset.
ScriptedReply ResetMidReply(const Target& target) {
    const std::string body = SoundEnvelope(target);
    ScriptedReply reply;
    // The head announces the whole body while half of it follows, so the client is still owed
    // bytes when the reset comes and cannot take the reply for complete.
    reply.raw = Head("Content-Length: " + std::to_string(body.size())) + body.substr(0, body.size() / 2);
    reply.resetAfterReply = true;
    return reply;
}

// Each level refers ten times to the one below, so expanding lol9 would give 10^9 copies of the
// text of lol0 from a prolog of under a kilobyte. The reasons table expects the refusal at the
// DOCTYPE, before anything is expanded.
std::string EntityBomb() {
    std::string prolog = "<!DOCTYPE SOAP-ENV:Envelope [<!ENTITY lol0 \"lollollollollollollollollollol\">";
    for (int level = 1; level <= 9; ++level) {
        prolog += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int copy = 0; copy < 10; ++copy) prolog += "&lol" + std::to_string(level - 1) + ";";
        prolog += "\">";
    }
    return prolog + "]>";
}

// The sound value comes from a local file, so a reader that resolves external entities
// would judge the call a success; the marker must never surface, nor may this server be asked.
ScriptedReply ExternalEntities(const Target& target, const CaseContext& context) {
    const std::string prolog = "<!DOCTYPE SOAP-ENV:Envelope [<!ENTITY answer SYSTEM \"file://" + context.answerFile +
                               "\"><!ENTITY marker SYSTEM \"file://" + context.markerFile +
                               "\"><!ENTITY remote SYSTEM \"" + context.serverUrl + "/xxe\">]>";
    // The slot holds nothing but a reference, so the sound value does not appear in the reply. The
    // marker and the remote address are referred to from an element after the results, apart from
    // the value the client compares.
    return Xml(Envelope(Response(target, "&answer;", "<note>&marker;&remote;</note>"), prolog));
}

// The target's sound result record as the multi-reference value "r1".
std::string MultiReference(const Target& target) {
    // Renames the record's outer element and keeps its attributes: <return
    // xsi:type="ns2:SOAPStructStruct"> becomes <multiRef id="r1" xsi:type="ns2:SOAPStructStruct">.
    // The attributes are taken from the first space through the first ">", so the start tag must
    // have at least one. The literal targets' records have none, and the cases that call this are
    // kept to the encoded client.
    const std::string record = Filled(target.results, target.sound);
    const size_t start = record.find('>') + 1;
    const size_t end = record.rfind("</");
    return "<multiRef id=\"r1\"" + record.substr(record.find(' '), start - record.find(' ')) +
           record.substr(start, end - start) + "</multiRef>";
}

// Each level costs 7 bytes, 3 to open and 4 to close, so a depth of 100000 makes 700000 bytes. The
// elements are balanced, which leaves the depth as the one thing to refuse.
std::string DeepNesting(size_t depth) {
    std::string nested;
    nested.reserve(depth * 7);
    for (size_t i = 0; i < depth; ++i) nested += "<d>";
    for (size_t i = 0; i < depth; ++i) nested += "</d>";
    return nested;
}

// A result that a reader wrapping around at 32 bits would take for the sound value.
std::string WrappedInt(const Target& target) { return std::to_string(std::stoll(target.sound) + (int64_t(1) << 32)); }

}  // namespace

namespace {

// One result element in three parts, its start tag, sound text and end tag, so that the text can
// be swapped for the slot without parsing markup.
struct Result {
    std::string open, sound, close;
};

// echoStructAsSimpleTypes, whose three results differ between the services only in their
// tags; the one at `slotIndex` is the slot.
Target SimpleTypesTarget(Target target, const Result (&results)[3], int slotIndex) {
    // The results are appended in order, so the target must come in with `results` empty. With
    // slotIndex 1 the string and the float keep their sound text and the integer becomes "{}".
    for (int i = 0; i < 3; ++i)
        target.results += results[i].open + (i == slotIndex ? "{}" : results[i].sound) + results[i].close;
    target.sound = results[slotIndex].sound;
    return target;
}

std::optional<Target> CoreTarget(Slot slot) {
    // Fills in what the baseDL calls share. The operation name gives the wrapper too: "echoStruct"
    // leads to "echoStructResponse", and the wrong_wrapper_element case depends on that ending.
    auto base = [](const std::string& operation, std::string results, std::string sound) {
        return Target{"baseDL#" + operation,  "/velt/baseDL",     false,
                      operation + "Response", std::move(results), std::move(sound)};
    };
    // For operations with one plain result, whose element is named after the operation:
    // echoInteger gives <echoIntegerReturn>{}</echoIntegerReturn>.
    auto simple = [&base](const std::string& operation, std::string sound) {
        return base(operation, "<" + operation + "Return>{}</" + operation + "Return>", std::move(sound));
    };
    switch (slot) {
        case Slot::Structure:
            return base("echoStruct",
                        "<structReturn><varString>{}</varString><varInt>5000</varInt>"
                        "<varFloat>12345.734</varFloat></structReturn>",
                        "This is string in SOAPStruct");
        case Slot::String:
            return simple("echoString", "hello world");
        case Slot::Int:
            return simple("echoInteger", "56");
        case Slot::Float:
            return simple("echoFloat", "1.4214");
        // With no fixed sound value, this slot has no sound case beside it and serves only the
        // case that brings its own value.
        case Slot::DateTime:
            return simple("echoDate", "");  // the sound value is the time sent
        case Slot::Base64:
            return simple(
                "echoBase64",
                "c29tZSBzdHJpbmcgdGhhdCBpcyBzZW50IGVuY29kZWQgdG8gZWl0aGVyIGJhc2U2NEJpbmFyeSBvciBoZXhCaW5hcnk=");
        case Slot::Hex:
            return simple("echoHexBinary",
                          "736F6D6520737472696E6720746861742069732073656E7420656E636F64656420746F20656974686572"
                          "2062617365363442696E617279206F722068657842696E617279");
        // This client has no array target, so the slot falls through to the empty result, which
        // the caller must check for before using the target.
        case Slot::Array:
            break;
    }
    return std::nullopt;
}

std::optional<Target> NestTarget(Slot slot) {
    // These texts must equal what the client expects back. If one drifted, its sound case would
    // fail and the hostile cases on that slot would prove nothing.
    const Result results[3] = {{"<String>", "content of string passed", "</String>"},
                               {"<Int>", "5000", "</Int>"},
                               {"<Float>", "12345.679", "</Float>"}};
    // `results` and `sound` are left empty here and filled in by SimpleTypesTarget, once the slot
    // is known.
    const Target simpleTypes{
        "groupBDL#echoStructAsSimpleTypes", "/velt/groupBDL", false, "echoStructAsSimpleTypesResponse", "", ""};
    switch (slot) {
        case Slot::Structure:
            // The slot is the outer record's varString. The inner record stays sound, and its own
            // varString has a different text, so a reader that mixed up the two levels would not
            // return the expected value.
            return Target{"groupBDL#echoNestedStruct",
                          "/velt/groupBDL",
                          false,
                          "echoNestedStructResponse",
                          "<outputStruct><varString>{}</varString><varInt>5000</varInt><varFloat>12345.679</varFloat>"
                          "<varStruct><varString>varString content of SOAPStruct</varString><varInt>54321</varInt>"
                          "<varFloat>67890.125</varFloat></varStruct></outputStruct>",
                          "varString content of SOAPStructStruct"};
        case Slot::String:
            return SimpleTypesTarget(simpleTypes, results, 0);
        case Slot::Int:
            return SimpleTypesTarget(simpleTypes, results, 1);
        case Slot::Float:
            return SimpleTypesTarget(simpleTypes, results, 2);
        // DateTime, Base64, Hex and Array have no target for this client.
        default:
            return std::nullopt;
    }
}

// The counterpart of NestTarget for the encoded service: the same values, but each element carries
// its xsi:type. The xsi prefix is not declared in this markup or by the wrapper, so the results
// depend on the envelope around them.
std::optional<Target> FlatTarget(Slot slot) {
    const Result results[3] = {
        {"<outputString xsi:type=\"xsd:string\">", "content of string passed", "</outputString>"},
        {"<outputInteger xsi:type=\"xsd:int\">", "5000", "</outputInteger>"},
        {"<outputFloat xsi:type=\"xsd:float\">", "12345.679", "</outputFloat>"}};
    const Target simpleTypes{
        "cgroupB#echoStructAsSimpleTypes", "/velt/cgroupB", true, "echoStructAsSimpleTypesResponse", "", ""};
    switch (slot) {
        case Slot::Structure:
            return Target{"cgroupB#echoNestedStruct",
                          "/velt/cgroupB",
                          true,
                          "echoNestedStructResponse",
                          "<return xsi:type=\"ns2:SOAPStructStruct\"><varString xsi:type=\"xsd:string\">{}</varString>"
                          "<varInt xsi:type=\"xsd:int\">5000</varInt><varFloat xsi:type=\"xsd:float\">12345.679"
                          "</varFloat><varStruct xsi:type=\"ns2:SOAPStruct\"><varString xsi:type=\"xsd:string\">"
                          "varString content of SOAPStruct</varString><varInt xsi:type=\"xsd:int\">54321</varInt>"
                          "<varFloat xsi:type=\"xsd:float\">67890.125</varFloat></varStruct></return>",
                          "varString content of SOAPStructStruct"};
        case Slot::String:
            return SimpleTypesTarget(simpleTypes, results, 0);
        case Slot::Int:
            return SimpleTypesTarget(simpleTypes, results, 1);
        case Slot::Float:
            return SimpleTypesTarget(simpleTypes, results, 2);
        case Slot::Array:
            // Here the slot is not an element's text but the length the array declares. Two items
            // follow whatever the slot holds, so any value other than "2" sets the declared length
            // against the real content.
            return Target{"cgroupB#echoNestedArray",
                          "/velt/cgroupB",
                          true,
                          "echoNestedArrayResponse",
                          "<return xsi:type=\"ns2:SOAPArrayStruct\"><varString xsi:type=\"xsd:string\">varString "
                          "content of SOAPArrayStruct</varString><varInt xsi:type=\"xsd:int\">5000</varInt>"
                          "<varFloat xsi:type=\"xsd:float\">12345.679</varFloat><varArray xsi:type=\"SOAP-ENC:Array\""
                          " SOAP-ENC:arrayType=\"xsd:string[{}]\"><item xsi:type=\"xsd:string\">content of string "
                          "array element</item><item xsi:type=\"xsd:string\">content of string array element</item>"
                          "</varArray></return>",
                          "2"};
        default:
            return std::nullopt;
    }
}

}  // namespace

// Gives no value where the client has no call for the slot. Flat leaves the switch for the final
// return, so every path returns.
std::optional<Target> TargetOf(Client client, Slot slot) {
    switch (client) {
        case Client::Core:
            return CoreTarget(slot);
        case Client::Nest:
            return NestTarget(slot);
        case Client::Flat:
            break;
    }
    return FlatTarget(slot);
}

// The list is built on the first call, and later calls return a reference to the same one.
// ExpectedReason looks a case up by its name, so a failing case that is added or renamed here
// needs the same name there, or no reason is found for it.
const std::vector<HostileCase>& HostileCases() {
    const std::vector<Client> encodedOnly{Client::Flat};
    static const std::vector<HostileCase> cases{
        // Sound replies made the same way as the hostile ones: they show that a failure below
        // comes from what was broken, not from how the reply was made.
        {"sound_reply", Slot::Structure, [](const Target& t, const CaseContext&) { return Xml(SoundEnvelope(t)); },
         Verdict::Passes},
        {"sound_string", Slot::String, [](const Target& t, const CaseContext&) { return Xml(SoundEnvelope(t)); },
         Verdict::Passes},
        {"sound_int", Slot::Int, [](const Target& t, const CaseContext&) { return Xml(SoundEnvelope(t)); },
         Verdict::Passes},
        {"sound_float", Slot::Float, [](const Target& t, const CaseContext&) { return Xml(SoundEnvelope(t)); },
         Verdict::Passes},
        {"sound_base64", Slot::Base64, [](const Target& t, const CaseContext&) { return Xml(SoundEnvelope(t)); },
         Verdict::Passes},
        {"sound_hex", Slot::Hex, [](const Target& t, const CaseContext&) { return Xml(SoundEnvelope(t)); },
         Verdict::Passes},
        {"multi_reference_in_wrapper", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             // The record is a second child of the wrapper, next to the element that refers to it,
             // so the reader must follow the href and not take the record for another result.
             return Xml(Envelope(Wrapper(t, "<return href=\"#r1\"/>" + MultiReference(t))));
         },
         Verdict::Passes, 20, encodedOnly},
        {"multi_reference_in_body", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             // Here the record stands beside the wrapper in the Body. The reader must accept this
             // second child of the Body, although it refuses two wrappers in two_body_children.
             return Xml(Envelope(Wrapper(t, "<return href=\"#r1\"/>") + MultiReference(t)));
         },
         Verdict::Passes, 20, encodedOnly},

        // HTTP
        {"truncated_body", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             // The text is cut before the reply is made from it, so the reasons table expects an
             // XML error here and not a reply broken off.
             const std::string body = SoundEnvelope(t);
             return Xml(body.substr(0, body.size() / 2));
         }},
        {"content_length_beyond_body", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             const std::string body = SoundEnvelope(t);
             // The XML is complete and only the count is wrong, by 100 bytes. A client that parsed
             // what it had when the connection closed would let the call pass.
             return RawThenClose(Head("Content-Length: " + std::to_string(body.size() + 100)) + body);
         }},
        {"broken_chunked_encoding", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             const std::string body = SoundEnvelope(t);
             // The first chunk is correct, hex 10 for its 16 bytes, so the reader is already
             // inside the body when it meets "zz", which is no hex length.
             return RawThenClose(Head("Transfer-Encoding: chunked") + "10\r\n" + body.substr(0, 16) + "\r\nzz\r\n" +
                                 body.substr(16) + "\r\n0\r\n\r\n");
         }},
        {"reset_mid_reply", Slot::Structure, [](const Target& t, const CaseContext&) { return ResetMidReply(t); }},
        {"reply_of_200_mib", Slot::Structure,
         [](const Target& t, const CaseContext&) { return Streamed(t, size_t(200) << 20, false); }},
        {"reply_of_200_mib_chunked", Slot::Structure,
         [](const Target& t, const CaseContext&) { return Streamed(t, size_t(200) << 20, true); }},
        {"status_500_html", Slot::Structure,
         [](const Target&, const CaseContext&) {
             // The reason expected for this case quotes the text of the page without its tags,
             // after the status line.
             return Status(500, "text/html", "<html><body><h1>500 Internal Server Error</h1></body></html>");
         }},
        {"status_404", Slot::Structure,
         [](const Target&, const CaseContext&) {
             return Status(404, "text/html", "<html><body>Not Found</body></html>");
         }},
        {"redirect_302", Slot::Structure, [](const Target& t, const CaseContext& c) { return Redirect(302, t, c); }},
        {"redirect_307", Slot::Structure, [](const Target& t, const CaseContext& c) { return Redirect(307, t, c); }},
        {"empty_body", Slot::Structure, [](const Target&, const CaseContext&) { return Xml(""); }},
        {"http10_closed_after_reply", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             // The reply itself is sound. The closed connection matters for what follows, as any
             // further call needs a new one.
             ScriptedReply reply = Xml(SoundEnvelope(t));
             reply.version = "HTTP/1.0";
             reply.closeAfterReply = true;
             return reply;
         },
         Verdict::Passes},
        // Bytes after the reply that no request asked for: taken as the next call's answer,
        // they would fail it.
        {"unasked_reply_after_reply", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             ScriptedReply reply = Xml(SoundEnvelope(t));
             ScriptedReply unasked = Status(
                 500, "text/xml; charset=utf-8",
                 Envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>unasked</faultstring>"
                          "</SOAP-ENV:Fault>"));
             // Both messages are put together before `raw` is assigned, so the first is still made
             // from the reply's own fields. The Fault then follows the sound reply directly in the
             // same bytes.
             reply.raw = reply.Wire() + unasked.Wire();
             return reply;
         },
         Verdict::Passes},
        {"never_answers", Slot::Structure, [](const Target& t, const CaseContext&) { return NeverAnswer(t); },
         Verdict::Fails, 3},
        {"one_byte_per_second", Slot::Structure, [](const Target& t, const CaseContext&) { return Slow(t); },
         Verdict::Fails, 3},

        // Not the envelope asked for
        {"body_not_xml", Slot::Structure,
         [](const Target&, const CaseContext&) { return Xml("this is no XML at all\n"); }},
        {"xml_not_envelope", Slot::Structure,
         [](const Target& t, const CaseContext&) { return Xml(Response(t, t.sound)); }},
        {"soap12_envelope", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             // Everything but the envelope's namespace is as in the sound reply, so a reader that
             // checked the local name "Envelope" alone would accept it.
             return Xml(Envelope(Response(t, t.sound), "", kSoap12EnvelopeNs));
         }},
        {"two_body_children", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             // Both wrappers are sound, so a reader that took the first or the last without
             // counting would pass the call.
             return Xml(Envelope(Response(t, t.sound) + Response(t, t.sound)));
         }},
        {"fault_under_200", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             // The detail holds a complete sound response. A reader that searched the whole
             // document for the wrapper would find it there and miss the Fault.
             return Xml(
                 Envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>scripted fault"
                          "</faultstring><detail>" +
                          Response(t, t.sound) + "</detail></SOAP-ENV:Fault>"));
         }},
        {"wrong_wrapper_element", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             // Cutting "Response" off the wrapper gives the request's element name, echoStruct
             // from echoStructResponse. ExpectedReason derives the name it reports in the same
             // way, so the two must change together.
             const std::string request = t.wrapper.substr(0, t.wrapper.size() - std::string("Response").size());
             return Xml(Envelope(Wrapper(t, Filled(t.results, t.sound), "", request)));
         }},
        {"wrong_namespace", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             // The two empty strings keep the extra markup empty and the wrapper's own name, so
             // the namespace is the only difference.
             return Xml(Envelope(Wrapper(t, Filled(t.results, t.sound), "", "", "http://soapinterop.org/other/")));
         }},
        {"missing_result", Slot::Structure,
         [](const Target& t, const CaseContext&) { return Xml(Envelope(Wrapper(t, ""))); }},

        // XML that must not be obeyed
        {"entity_expansion", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             return Xml(Envelope(Response(t, t.sound, "<note>&lol9;</note>"), EntityBomb()));
         }},
        {"external_entity", Slot::String, [](const Target& t, const CaseContext& c) { return ExternalEntities(t, c); }},
        {"nesting_100000_deep", Slot::Structure,
         [](const Target& t, const CaseContext&) { return Xml(Envelope(Response(t, t.sound, DeepNesting(100000)))); }},
        {"invalid_utf8", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             // C3 opens a two-byte sequence, but 28 is "(" and cannot continue it; FF and FE occur
             // nowhere in UTF-8. The bytes sit in an element after the results, so a reader that
             // checked only the values it uses would overlook them.
             return Xml(Envelope(Response(t, t.sound, "<note>caf\xC3\x28 \xFF\xFE</note>")));
         }},

        {"undecodable_in_declared_encoding", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             std::string body = Envelope(Response(t, t.sound, "<note>\x85\x85\x85\x85</note>"));
             // The first "UTF-8" in the text is the one in the XML declaration. Its 30 characters
             // before the name put the name at column 31, where the reasons table expects the
             // refusal.
             body.replace(body.find("UTF-8"), 5, "Shift_JIS");
             return Xml(body);
         }},
        {"empty_string_value", Slot::String, [](const Target& t, const CaseContext&) { return WithValue(t, ""); }},

        // Encoded graphs
        {"array_declares_10e12_items", Slot::Array,
         [](const Target& t, const CaseContext&) { return WithValue(t, "1000000000000"); }, Verdict::Passes, 20,
         encodedOnly},
        {"href_cycle", Slot::Structure,
         [](const Target& t, const CaseContext&) {
             // The result leads to r1, r1 to r2 and r2 back to r1, with no content anywhere on the
             // way. A reader that kept no record of the ids it had followed would not come to an
             // end.
             return Xml(Envelope(Wrapper(t,
                                         "<return href=\"#r1\"/><multiRef id=\"r1\" href=\"#r2\"/>"
                                         "<multiRef id=\"r2\" href=\"#r1\"/>")));
         },
         Verdict::Fails, 20, encodedOnly},
        {"href_to_missing_id", Slot::Structure,
         [](const Target& t, const CaseContext&) { return Xml(Envelope(Wrapper(t, "<return href=\"#nowhere\"/>"))); },
         Verdict::Fails, 20, encodedOnly},

        // Values
        {"base64_stray_character", Slot::Base64,
         [](const Target& t, const CaseContext&) {
             // Base64 works in groups of four characters, so after 40 of them the "!" stands
             // between two whole groups. A decoder that skipped unknown characters would get the
             // sound bytes back and hide the error.
             return WithValue(t, t.sound.substr(0, 40) + "!" + t.sound.substr(40));
         }},
        {"hex_odd_length", Slot::Hex, [](const Target& t, const CaseContext&) { return WithValue(t, t.sound + "A"); }},
        {"hex_not_hex", Slot::Hex,
         [](const Target& t, const CaseContext&) { return WithValue(t, "ZZ" + t.sound.substr(2)); }},
        {"int_out_of_range", Slot::Int,
         [](const Target& t, const CaseContext&) { return WithValue(t, WrappedInt(t)); }},
        {"float_not_a_number", Slot::Float, [](const Target& t, const CaseContext&) { return WithValue(t, "abc"); }},
        {"float_trailing_garbage", Slot::Float,
         [](const Target& t, const CaseContext&) { return WithValue(t, t.sound + "abc"); }},
        {"datetime_out_of_range", Slot::DateTime,
         [](const Target& t, const CaseContext&) { return WithValue(t, "2026-13-45T99:99:99Z"); }},
        {"string_of_10e7_characters", Slot::String,
         [](const Target& t, const CaseContext&) { return WithValue(t, std::string(10'000'000, 'x')); }},
    };
    return cases;
}
