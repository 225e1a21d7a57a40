// The benchmark's requests for the scripts: writes the request of OPERATION at SIZE to
// stdout, or, given --check, reads a reply from stdin and exits 0 when it echoes that request.
//   bench_request_body [--check] OPERATION [SIZE]
#include "RequestBodies.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    const bool check = argc > 1 && std::string(argv[1]) == "--check";
    const int first = check ? 2 : 1;
    if (argc < first + 1 || argc > first + 2) {
        std::fprintf(stderr, "usage: %s [--check] OPERATION [SIZE]\n", argv[0]);
        return 2;
    }
    const std::string operation = argv[first];
    const std::size_t size = argc > first + 1 ? std::strtoull(argv[first + 1], nullptr, 10) : 0;
    if (check) {
        const std::string reply{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        return velt::bench::IsEchoOf(reply, operation, size) ? 0 : 1;
    }
    const std::string body = velt::bench::EchoRequestBody(operation, size);
    if (body.empty()) {
        std::fprintf(stderr, "%s: no such operation\n", operation.c_str());
        return 2;
    }
    std::fwrite(body.data(), 1, body.size(), stdout);
    return 0;
}
