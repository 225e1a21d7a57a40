// The server's answering path alone, for callgrind: AnswerSoapRequest on the baseDL service,
// called COUNT times with the request the comparator posts (RequestBodies.h; SIZE records,
// items or bytes, 100 by default). Per-request instructions are the difference of two counts
// divided by theirs.
//   bench_answer_loop OPERATION COUNT [SIZE]
#include "EchoEndpoint.h"
#include "EchoServices.h"
#include "RequestBodies.h"
#include "SchemaValidator.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s OPERATION COUNT [SIZE]\n", argv[0]);
        return 2;
    }
    const std::string operation = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    velt::server::RestrictXmlLoadingToEmbeddedSchemas();
    const auto service = velt::server::MakeBaseDocLitService(velt::server::RequestRules::Soap11);
    const std::string body = velt::bench::EchoRequestBody(operation, argc == 4 ? std::stoul(argv[3]) : 100);
    if (body.empty()) {
        std::fprintf(stderr, "%s: no such operation\n", operation.c_str());
        return 2;
    }
    const std::optional<std::string> soapAction = "\"" + service->Name() + "#" + operation + "\"";
    std::size_t replyBytes = 0;
    for (long i = 0; i < count; ++i) {
        const auto outcome = velt::server::AnswerSoapRequest(*service, "text/xml; charset=utf-8", soapAction, body);
        if (outcome.httpStatus != 200) {
            std::fprintf(stderr, "%s\n", outcome.verdict.c_str());
            return 1;
        }
        replyBytes += outcome.envelope.size();
    }
    std::printf("%ld answers, %zu reply bytes\n", count, replyBytes);
    return 0;
}
