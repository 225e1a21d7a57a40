// Untrusted XML: parsed whole or refused, never printed, and refused before the parser's
// costly paths when the markup is out of bounds, in UTF-8 and in UTF-16 alike.

#include "RequestRejected.h"
#include "XmlDocument.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <functional>

namespace {

using velt::server::ParseUntrustedXml;
using velt::server::RequestRejected;

// What the code under test wrote to stderr meanwhile.
std::string StderrOf(const std::function<void()>& run) {
    // Text still buffered from before goes to the real stderr here; otherwise it would be flushed
    // into the capture and read as output of `run`.
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    const int saved = dup(2);
    // Swapping descriptor 2 itself, not the `stderr` stream, also catches what a library writes by
    // descriptor. `run` has to return normally, since descriptor 2 is put back only after it;
    // callers catch expected exceptions inside the lambda.
    dup2(fileno(capture), 2);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    std::rewind(capture);
    // `c` is an int so that a 0xFF byte stays distinct from EOF.
    for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

// Puts the FF FE byte order mark first, then a zero byte after each character, which is right for
// ASCII input only: "<e" becomes FF FE 3C 00 65 00.
std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// `format` is a printf format that receives the index, so " a%d=''" with count 2 gives " a0=''
// a1=''". A format without %d repeats unchanged. One piece holds at most 63 characters; snprintf
// cuts longer ones.
std::string Repeated(const std::string& format, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        char piece[64];
        std::snprintf(piece, sizeof piece, format.c_str(), i);
        out += piece;
    }
    return out;
}

// Over ten million characters with references in them: libxml2's default limit stops such a
// text node part way without calling the document malformed.
TEST(XmlDocument, LongTextWithReferencesIsReadWhole) {
    std::string text;
    while (text.size() < 15000000) text += "abcdefghij&amp;";
    // Each 15-byte piece decodes to 11 bytes. The source stops at exactly 1,000,000 pieces, or
    // 15,000,000 bytes, so the content must be 11,000,000 bytes long.
    const std::string expected = [&] {
        std::string decoded;
        while (decoded.size() < 11000000) decoded += "abcdefghij&";
        return decoded;
    }();
    std::string content;
    const std::string printed = StderrOf([&] {
        auto doc = ParseUntrustedXml("<e>" + text + "</e>");
        content = velt::server::TextContent(xmlDocGetRootElement(doc.get()));
    });
    EXPECT_EQ(content.size(), text.size() / 15 * 11);
    EXPECT_EQ(content.compare(0, expected.size(), expected), 0);
    EXPECT_EQ(printed, "");
}

TEST(XmlDocument, RefusalsAreSilentAndBounded) {
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"not well-formed", "<a><b></a>", "not well-formed"},
        {"a DOCTYPE", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", "DOCTYPE"},
        {"many attributes", "<e" + Repeated(" a%d=''", 1000000) + "/>", "attributes"},
        {"many attributes, UTF-16", Utf16Le("<e" + Repeated(" a%d=''", 100000) + "/>"), "attributes"},
        {"many namespace declarations", "<e" + Repeated(" xmlns:p%d='u'", 100000) + "/>", "namespace"},
        {"declarations nested deep", Repeated("<e xmlns:p%d='u'>", 200) + "</e>", "namespace"},
        {"a long namespace name", "<e xmlns:p='urn:" + std::string(1021, 'u') + "'/>", "namespace name is longer"},
        {"a long default namespace", "<e xmlns=\"" + std::string(1025, 'u') + "\"/>", "namespace name is longer"},
        {"many distinct names", "<r>" + Repeated("<n%d/>", 200000) + "</r>", "distinct names"},
        {"deep nesting", Repeated("<e%d>", 1) + Repeated("<e>", 300), "nested too deeply"},
        {"UTF-7, its markup unseen by the counts",
         "<?xml version='1.0' encoding='UTF-7'?>+ADw-e" + Repeated(" a%d='x'", 40000) + "/+AD4-", "encoding"},
        {"UTF-7 after a byte-order mark",
         "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-7'?>+ADw-e" + Repeated(" a%d='x'", 40000) + "/+AD4-",
         "encoding"},
        {"an encoding named unreadably", "<?xml version='1.0' encoding=UTF-7?><e/>", "encoding"},
        {"UTF-16 that is not", std::string("\xFF\xFE<\0a\0\x00\xD8>\0", 10), "UTF-16"},
    };
    for (const auto& [what, text, reason] : cases) {
        SCOPED_TRACE(what);
        std::string message;
        const std::string printed = StderrOf([&] {
            try {
                ParseUntrustedXml(text);
            } catch (const RequestRejected& rejected) {
                message = rejected.what();
            }
        });
        EXPECT_NE(message.find(reason), std::string::npos) << message;
        EXPECT_EQ(printed, "");
    }
}

// Within the caps, the markup still parses, UTF-16 included.
TEST(XmlDocument, MarkupWithinTheCapsIsRead) {
    const std::string element = "<e xmlns='urn:a' xmlns:p='urn:p' xmlns:q='urn:" + std::string(1020, 'q') + "'" +
                                Repeated(" a%d='&gt;x'", 60) + "><!-- <z a='1' -->" +
                                "<![CDATA[<q b='2'>]]><?pi <w/>?>" + Repeated("<p:i%d/>", 1000) + "</e>";
    for (const std::string& text :
         {element, Utf16Le(element), Utf16Le("<?xml version='1.0' encoding='UTF-16'?>" + element),
          "<?xml version='1.0' encoding='iso-8859-1'?>" + element,
          "<?xml version=\"1.0\" encoding = \"US-ASCII\"?>" + element,
          "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone='yes'?>" + element}) {
        const std::string printed = StderrOf([&] {
            auto doc = ParseUntrustedXml(text);
            ASSERT_TRUE(doc);
            EXPECT_STREQ(reinterpret_cast<const char*>(xmlDocGetRootElement(doc.get())->name), "e");
        });
        EXPECT_EQ(printed, "");
    }
}

}  // namespace
