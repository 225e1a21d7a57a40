// The reasons table: for each hostile case, the reason the runtime gives for the call it
// breaks, exactly. An empty reason: the runtime read the reply soundly, and only the
// client's judgement of the echoed value fails the call. "{n}" stands for a number
// that depends on the client or the machine: the column the parser names, seconds taken.
#include <cstdint>
#include <functional>
#include <map>

#include "HostileReplies.h"

namespace {

const char kOperationsNs[] = "{http://soapinterop.org/}";

std::string Wrapper(const Target& target) { return kOperationsNs + target.wrapper; }

// The URL a client calls, its port a placeholder.
std::string Url(const Target& target) { return "http://127.0.0.1:{n}" + target.endpoint; }

// The name of the element whose content is the slot.
std::string SlotElement(const Target& target) {
    const size_t slot = target.results.find("{}");
    const size_t open = target.results.rfind('<', slot) + 1;
    return target.results.substr(open, target.results.find_first_of(" >", open) - open);
}

// The first element of the results: the record of a Structure target.
std::string FirstElement(const Target& target) {
    return target.results.substr(1, target.results.find_first_of(" >") - 1);
}

// A value as a reason quotes it: cut at 80 characters.
std::string Quoted(const std::string& text) {
    return "\"" + (text.size() > 80 ? text.substr(0, 80) + "..." : text) + "\"";
}

std::string NotOfType(const Target& target, const char* type, const std::string& text) {
    return SlotElement(target) + " is not an xsd:" + type + ": " + Quoted(text);
}

// The group B literal service reads its records in the types namespace; the base one
// unqualified; the encoded one by position.
std::string MissingRecord(const Target& target) {
    if (target.encoded) return "no record left to read by position";
    const std::string ns = target.endpoint == "/velt/groupBDL" ? "{http://soapinterop.org/xsd}" : "";
    return "record not found: " + ns + FirstElement(target) + "; there: nothing";
}

}  // namespace

std::optional<std::string> ExpectedReason(const std::string& name, const Target& target) {
    const std::string request = target.wrapper.substr(0, target.wrapper.size() - std::string("Response").size());
    // Made only for the case asked about: the others may not fit its target.
    const std::map<std::string, std::function<std::string()>> reasons{
        // HTTP
        {"truncated_body", [&] { return std::string("not XML: unclosed token at line 1, column {n}"); }},
        {"content_length_beyond_body",
         [&] { return std::string("reply broken off: fewer body bytes than announced"); }},
        {"broken_chunked_encoding",
         [&] { return std::string("reply broken off: Failure when receiving data from the peer"); }},
        {"reset_mid_reply", [&] { return std::string("connection reset while receiving the reply"); }},
        {"reply_of_200_mib", [&] { return std::string("reply larger than allowed (VELT_MAX_REPLY 67108864 bytes)"); }},
        {"reply_of_200_mib_chunked",
         [&] { return std::string("reply larger than allowed (VELT_MAX_REPLY 67108864 bytes)"); }},
        {"status_500_html",
         [&] { return "HTTP status 500 Internal Server Error from " + Url(target) + ": 500 Internal Server Error"; }},
        {"status_404", [&] { return "HTTP status 404 Not Found from " + Url(target) + ": Not Found"; }},
        {"redirect_302", [&] { return "HTTP status 302 Found from " + Url(target) + ": (empty body)"; }},
        {"redirect_307", [&] { return "HTTP status 307 Scripted from " + Url(target) + ": (empty body)"; }},
        {"empty_body", [&] { return std::string("not XML: empty document"); }},
        {"never_answers",
         [&] { return std::string("no complete reply within {n} s from 127.0.0.1:{n} (VELT_TIMEOUT 3.0 s)"); }},
        {"one_byte_per_second",
         [&] { return std::string("no complete reply within {n} s from 127.0.0.1:{n} (VELT_TIMEOUT 3.0 s)"); }},

        // Not the envelope asked for
        {"body_not_xml", [&] { return std::string("not XML: syntax error at line 1, column 1"); }},

        // The encoded target's results use the xsi prefix, which only the Envelope declares.
        {"xml_not_envelope",
         [&] {
             return std::string(target.encoded ? "not XML: unbound prefix at line 1, column 1"
                                               : "not a SOAP 1.1 envelope: the root element is " + Wrapper(target));
         }},
        {"soap12_envelope",
         [&] {
             return std::string(
                 "not a SOAP 1.1 envelope: the root element is {http://www.w3.org/2003/05/soap-envelope}Envelope");
         }},
        {"two_body_children", [&] { return std::string("no response wrapper: the Body holds 2 elements"); }},
        {"fault_under_200", [&] { return std::string("Fault SOAP-ENV:Server: scripted fault"); }},
        {"wrong_wrapper_element",
         [&] {
             return std::string("wrong response wrapper: expected " + Wrapper(target) + ", found " + kOperationsNs +
                                request);
         }},
        {"wrong_namespace",
         [&] {
             return std::string("wrong response wrapper: expected " + Wrapper(target) +
                                ", found {http://soapinterop.org/other/}" + target.wrapper);
         }},
        {"missing_result", [&] { return std::string(MissingRecord(target)); }},

        // XML that must not be obeyed
        {"entity_expansion", [&] { return std::string("not XML: a DOCTYPE is not allowed at line 1, column 67"); }},
        {"external_entity", [&] { return std::string("not XML: a DOCTYPE is not allowed at line 1, column 67"); }},
        {"nesting_100000_deep", [&] { return std::string("not XML: elements nested too deep at line 1, column {n}"); }},
        {"invalid_utf8", [&] { return std::string("not XML: not well-formed (invalid token) at line 1, column {n}"); }},
        {"undecodable_in_declared_encoding",
         [&] { return std::string("not XML: unknown encoding at line 1, column 31"); }},
        {"empty_string_value", [&] { return std::string(""); }},

        // Encoded graphs
        {"href_cycle", [&] { return std::string("href \"#r1\" leads in a circle"); }},
        {"href_to_missing_id", [&] { return std::string("href \"#nowhere\" leads nowhere: no element has that id"); }},

        // Values
        {"base64_stray_character",
         [&] {
             return std::string(
                 NotOfType(target, "base64Binary", target.sound.substr(0, 40) + "!" + target.sound.substr(40)));
         }},
        {"hex_odd_length", [&] { return std::string(NotOfType(target, "hexBinary", target.sound + "A")); }},
        {"hex_not_hex", [&] { return std::string(NotOfType(target, "hexBinary", "ZZ" + target.sound.substr(2))); }},
        {"int_out_of_range",
         [&] {
             return std::string(
                 NotOfType(target, "int",
                           target.sound.empty() ? "" : std::to_string(std::stoll(target.sound) + (int64_t(1) << 32))));
         }},
        {"float_not_a_number", [&] { return std::string(NotOfType(target, "float", "abc")); }},
        {"float_trailing_garbage", [&] { return std::string(NotOfType(target, "float", target.sound + "abc")); }},
        {"datetime_out_of_range", [&] { return std::string(NotOfType(target, "dateTime", "2026-13-45T99:99:99Z")); }},
        {"string_of_10e7_characters", [&] { return std::string(""); }},
    };
    const auto found = reasons.find(name);
    if (found == reasons.end()) return std::nullopt;
    return found->second();
}
