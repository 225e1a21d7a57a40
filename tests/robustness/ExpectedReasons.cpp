// The reasons table: for each hostile case, the reason the runtime gives for the call it
// breaks, exactly. An empty reason: the runtime read the reply soundly, and only the
// client's judgement of the echoed value fails the call. "{column}" stands for the column
// the parser names, which depends on the length of each client's reply.
#include <map>

#include "HostileReplies.h"

namespace {

const char kOperationsNs[] = "{http://soapinterop.org/}";

std::string Wrapper(const Target& target) { return kOperationsNs + target.wrapper; }

}  // namespace

std::optional<std::string> ExpectedReason(const std::string& name, const Target& target) {
    const std::string request = target.wrapper.substr(0, target.wrapper.size() - std::string("Response").size());
    const std::map<std::string, std::string> reasons{
        // HTTP
        {"truncated_body", "not XML: unclosed token at line 1, column {column}"},
        {"content_length_beyond_body", "reply broken off: fewer body bytes than announced"},
        {"broken_chunked_encoding", "reply broken off: Failure when receiving data from the peer"},
        {"reset_mid_reply", "connection reset while receiving the reply"},
        {"reply_of_200_mib", "reply larger than allowed (VELT_MAX_REPLY 67108864 bytes)"},
        {"reply_of_200_mib_chunked", "reply larger than allowed (VELT_MAX_REPLY 67108864 bytes)"},
        {"status_500_html", "HTTP status 500: <html><body><h1>500 Internal Server Error</h1></body></html>"},
        {"status_404", "HTTP status 404: <html><body>Not Found</body></html>"},
        {"redirect_302", "HTTP status 302: (empty body)"},
        {"redirect_307", "HTTP status 307: (empty body)"},
        {"empty_body", "not XML: empty document"},
        {"never_answers", "no complete reply within 3.0 s (VELT_TIMEOUT 3.0 s)"},
        {"one_byte_per_second", "no complete reply within 3.0 s (VELT_TIMEOUT 3.0 s)"},

        // Not the envelope asked for
        {"body_not_xml", "not XML: syntax error at line 1, column 1"},
        // The encoded target's results use the xsi prefix, which only the Envelope declares.
        {"xml_not_envelope",
         target.encoded ? "not XML: unbound prefix at line 1, column 1" : "not a SOAP 1.1 envelope: the root element is " + Wrapper(target)},
        {"soap12_envelope",
         "not a SOAP 1.1 envelope: the root element is {http://www.w3.org/2003/05/soap-envelope}Envelope"},
        {"two_body_children", "no response wrapper: the Body holds 2 elements"},
        {"fault_under_200", "Fault SOAP-ENV:Server: scripted fault"},
        {"wrong_wrapper_element", "wrong response wrapper: expected " + Wrapper(target) + ", found " +
                                      kOperationsNs + request},
        {"wrong_namespace", "wrong response wrapper: expected " + Wrapper(target) +
                                ", found {http://soapinterop.org/other/}" + target.wrapper},
        {"missing_result", "a result could not be read"},

        // XML that must not be obeyed
        {"entity_expansion", "not XML: a DOCTYPE is not allowed at line 1, column 67"},
        {"external_entity", "not XML: a DOCTYPE is not allowed at line 1, column 67"},
        {"nesting_100000_deep", "not XML: elements nested too deep at line 1, column {column}"},
        {"invalid_utf8", "not XML: not well-formed (invalid token) at line 1, column {column}"},
        {"undecodable_in_declared_encoding", "not XML: unknown encoding at line 1, column 31"},
        {"empty_string_value", ""},

        // Encoded graphs
        {"href_cycle", "a result could not be read"},
        {"href_to_missing_id", "a result could not be read"},

        // Values
        {"base64_stray_character", "a result could not be read"},
        {"hex_odd_length", "a result could not be read"},
        {"hex_not_hex", "a result could not be read"},
        {"int_out_of_range", "a result could not be read"},
        {"float_not_a_number", "a result could not be read"},
        {"float_trailing_garbage", "a result could not be read"},
        {"datetime_out_of_range", "a result could not be read"},
        {"string_of_10e7_characters", ""},
    };
    const auto found = reasons.find(name);
    if (found == reasons.end()) return std::nullopt;
    return found->second;
}
