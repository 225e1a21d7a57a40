// The server's answering path alone, for callgrind: AnswerSoapRequest on the baseDL service,
// called COUNT times with the request the comparator posts (echoString, or echoStructArray of
// 100 records). Per-request instructions are the difference of two counts divided by theirs.
//   bench_answer_loop echoString|echoStructArray COUNT
#include "EchoEndpoint.h"
#include "EchoServices.h"
#include "SchemaValidator.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Envelope(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string Request(const std::string& operation) {
    std::string inner;
    // Any other name gets the record array, so a misspelt operation still produces a request,
    // under that name.
    if (operation == "echoString") {
        inner = "<inputString>hello world</inputString>";
    } else {
        // Record 7, for example, has varString "record 7", varInt 7 and varFloat 7.5, so the body
        // is the same on each run.
        for (int i = 0; i < 100; ++i) {
            const std::string n = std::to_string(i);
            inner += "<structArray><varString>record " + n + "</varString><varInt>" + n + "</varInt><varFloat>" + n +
                     ".5</varFloat></structArray>";
        }
    }
    return Envelope("<ns1:" + operation + " xmlns:ns1=\"http://soapinterop.org/\">" + inner + "</ns1:" + operation +
                    ">");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s echoString|echoStructArray COUNT\n", argv[0]);
        return 2;
    }
    const std::string operation = argv[1];
    // Text that isn't a number gives 0; the loop then does nothing and the program reports 0
    // answers.
    const long count = std::strtol(argv[2], nullptr, 10);
    velt::server::RestrictXmlLoadingToEmbeddedSchemas();
    const auto service = velt::server::MakeBaseDocLitService(velt::server::RequestRules::Soap11);
    // Built once, ahead of the loop, so that making the request belongs to the fixed cost, which
    // the difference of two runs removes.
    const std::string body = Request(operation);
    // The quotes are part of the value, as SOAP 1.1 writes the SOAPAction header.
    const std::optional<std::string> soapAction = "\"" + service->Name() + "#" + operation + "\"";
    std::size_t replyBytes = 0;
    for (long i = 0; i < count; ++i) {
        const auto outcome = velt::server::AnswerSoapRequest(*service, "text/xml; charset=utf-8", soapAction, body);
        // One refused request ends the run with status 1, so a printed count means that many
        // answers of status 200.
        if (outcome.httpStatus != 200) {
            std::fprintf(stderr, "%s\n", outcome.verdict.c_str());
            return 1;
        }
        replyBytes += outcome.envelope.size();
    }
    std::printf("%ld answers, %zu reply bytes\n", count, replyBytes);
    return 0;
}
