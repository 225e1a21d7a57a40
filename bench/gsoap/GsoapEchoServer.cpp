// The yardstick for bench/server_compare.sh: an echo server for baseDL made with gSOAP's own
// generators from wsdl/baseDL.wsdl (bench/gsoap/build.sh), one thread per connection, kept
// alive for as many requests as the client sends, with no cap on the items of an array. The
// operations measured echo what they were given without copying it; every other operation
// answers a Fault.
//
//   velt-gsoap-echo-server PORT      (listens on 127.0.0.1; port 0 picks a free one)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <utility>

#include <arpa/inet.h>
#include <sys/socket.h>

#include "InteropTestDocLitBinding.nsmap"
#include "soapInteropTestDocLitBindingService.h"

namespace {

class EchoService : public InteropTestDocLitBindingService {
public:
    using InteropTestDocLitBindingService::InteropTestDocLitBindingService;

    // A context of its own for one connection, with the listener's settings and socket.
    InteropTestDocLitBindingService* copy() override {
        auto* connection = new EchoService;
        soap_done(connection->soap);
        soap_copy_context(connection->soap, soap);
        return connection;
    }

    int echoString(_i__echoString* request, _i__echoStringResponse& response) override {
        response.echoStringReturn = request->inputString;
        return SOAP_OK;
    }
    int echoStructArray(_i__echoStructArray* request, _i__echoStructArrayResponse& response) override {
        response.structArrayReturn = request->structArray;  // the records live in the context until the reply is out
        return SOAP_OK;
    }
    int echoStringArray(_i__echoStringArray* request, _i__echoStringArrayResponse& response) override {
        response.echoStringArrayReturn = std::move(request->inputStringArray);
        return SOAP_OK;
    }
    int echoBase64(_i__echoBase64* request, _i__echoBase64Response& response) override {
        response.echoBase64Return = request->inputBase64;  // the bytes, like the records, live in the context
        return SOAP_OK;
    }
    int echoHexBinary(_i__echoHexBinary* request, _i__echoHexBinaryResponse& response) override {
        response.echoHexBinaryReturn = request->inputHexBinary;
        return SOAP_OK;
    }

#define VELT_NOT_MEASURED(Operation)                                       \
    int Operation(_i__##Operation*, _i__##Operation##Response&) override { \
        return soap_receiverfault("not part of the comparison", nullptr);  \
    }
    VELT_NOT_MEASURED(echoInteger)
    VELT_NOT_MEASURED(echoIntegerArray)
    VELT_NOT_MEASURED(echoFloat)
    VELT_NOT_MEASURED(echoFloatArray)
    VELT_NOT_MEASURED(echoStruct)
    VELT_NOT_MEASURED(echoVoid)
    VELT_NOT_MEASURED(echoDate)
    VELT_NOT_MEASURED(echoDecimal)
    VELT_NOT_MEASURED(echoBoolean)
#undef VELT_NOT_MEASURED
};

void ServeConnection(InteropTestDocLitBindingService* connection) {
    connection->serve();  // every request of the connection, until the client closes it
    connection->destroy();
    delete connection;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velt-gsoap-echo-server PORT\n");
        return 2;
    }
    // A client that closes while a large reply is being sent must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    EchoService listener(SOAP_IO_KEEPALIVE | SOAP_XML_STRICT, SOAP_IO_KEEPALIVE);
    listener.soap->bind_flags = SO_REUSEADDR;
    listener.soap->max_keep_alive = 0;     // no cap on requests per connection
    listener.soap->maxoccurs = 100000000;  // nor on the items of an array (100,000 by default)
    if (!soap_valid_socket(listener.bind("127.0.0.1", std::atoi(argv[1]), 128))) {
        listener.soap_stream_fault(std::cerr);
        return 1;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(listener.soap->master, reinterpret_cast<sockaddr*>(&bound), &length);
    std::printf("listening on http://127.0.0.1:%d\n", ntohs(bound.sin_port));
    std::fflush(stdout);
    for (;;) {
        if (!soap_valid_socket(listener.accept())) continue;
        std::thread(ServeConnection, listener.copy()).detach();
    }
}
