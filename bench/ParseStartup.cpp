// The parse side of a client's start-up: a program that parses one small reply with the
// runtime's XML tree and exits. It links the message code alone, so that it loads the
// parser library and nothing else of the runtime; hyperfine times its whole run.
#include <cstdio>
#include <string>

#include "message/XmlTree.h"

int main() {
    const std::string reply =
        "<?xml version='1.0' encoding='UTF-8'?><SOAP-ENV:Envelope"
        " xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'><SOAP-ENV:Body>"
        "<m:echoStringResponse xmlns:m='http://soapinterop.org/'><return>hello</return>"
        "</m:echoStringResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    velt::XmlTree tree;
    if (!tree.Parse(reply.data(), reply.size()) || tree.Text(3) != "hello") {
        std::fputs("the reply was not read\n", stderr);
        return 1;
    }
    return 0;
}
