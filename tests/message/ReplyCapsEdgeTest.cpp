// Each documented cap on a reply, on both sides of its edge: a reply at the cap is read, one
// a single step beyond is refused, for that cap's reason. The replies are built here, each
// element and declaration counted, so that moving a cap by one fails a row.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <velt/FlatBinding.h>
#include "message/Reply.h"

namespace velt {
namespace {

std::unique_ptr<Reply> Parse(PROVIDERTYPE style, const std::string& text) {
    return Reply::Parse(style, text.data(), text.size());
}

// Three levels (Envelope, Body, r), one namespace declaration in scope, four distinct names:
// the declared URI, Envelope, Body and r.
std::string Reply3(const std::string& results) {
    return "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><r>" + results +
           "</r></e:Body></e:Envelope>";
}
constexpr size_t kEnvelopeLevels = 3, kEnvelopeDeclarations = 1, kEnvelopeNames = 4;

std::string Attributes(size_t count) {
    std::string attributes;
    for (size_t i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "='1'";
    return attributes;
}

std::string Nested(size_t depth) {
    std::string open, close;
    for (size_t level = kEnvelopeLevels; level < depth; ++level) {
        open += "<a>";
        close += "</a>";
    }
    return Reply3(open + "x" + close);
}

std::string ManyAttributes(size_t count) { return Reply3("<v" + Attributes(count) + ">1</v>"); }

// A namespace declaration is an attribute of the element that carries it.
std::string AttributesWithADeclaration(size_t count) {
    return Reply3("<v xmlns:p='urn:p'" + Attributes(count - 1) + ">1</v>");
}

// Two declarations on each nested element, none undone before the innermost.
std::string DeclarationsInScope(size_t count) {
    std::string open, close;
    for (size_t declared = kEnvelopeDeclarations; declared < count;) {
        open += "<a";
        for (int i = 0; i < 2 && declared < count; ++i, ++declared)
            open += " xmlns:p" + std::to_string(declared) + "='urn:" + std::to_string(declared) + "'";
        open += ">";
        close += "</a>";
    }
    return Reply3(open + close);
}

std::string DistinctNames(size_t count) {
    std::string elements;
    for (size_t i = kEnvelopeNames; i < count; ++i) elements += "<n" + std::to_string(i) + "/>";
    return Reply3(elements);
}

TEST(ReplyCapsEdge, EachCapIsReadAtItsValueAndRefusedOneBeyond) {
    struct Case {
        const char* what;
        size_t cap;
        std::string (*reply)(size_t);
        const char* reason;
    };
    const Case cases[] = {
        {"nesting depth, the Envelope at depth 1", 256, &Nested, "nested too deep"},
        {"attributes on one element", 256, &ManyAttributes, "too many attributes"},
        {"attributes and a namespace declaration on one element", 256, &AttributesWithADeclaration,
         "too many attributes"},
        // The xml prefix is bound without a declaration and takes no place.
        {"namespace declarations in scope", 256, &DeclarationsInScope, "too many namespace declarations"},
        {"distinct names", 65536, &DistinctNames, "too many distinct names"},
    };
    for (const Case& c : cases) {
        for (PROVIDERTYPE style : {PROVIDER_OBJECT_LITERAL, PROVIDER_FLAT_ENCODED}) {
            SCOPED_TRACE(std::string(c.what) + ", style " + std::to_string(style));
            auto atCap = Parse(style, c.reply(c.cap));
            EXPECT_TRUE(atCap->IsEnvelope()) << c.cap << ": " << atCap->ParseError();
            auto beyond = Parse(style, c.reply(c.cap + 1));
            EXPECT_FALSE(beyond->IsEnvelope()) << c.cap + 1;
            EXPECT_NE(beyond->ParseError().find(c.reason), std::string::npos) << beyond->ParseError();
        }
    }
}

// What the reader may hand back for one reply: 4 bytes for each of its bytes, and 1 MiB.
size_t HandBackBudget(const std::string& reply) { return 4 * reply.size() + (1 << 20); }

// One string of `length` characters that every result refers to: each read hands back a
// copy of it, its characters and the terminating zero.
constexpr int kReferences = 5;
std::string SharedString(size_t length) {
    std::string references;
    for (int i = 0; i < kReferences; ++i) references += "<v href='#s'/>";
    return "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><m:r xmlns:m='urn:m'>" +
           references + "</m:r><s id='s'>" + std::string(length, 'x') + "</s></e:Body></e:Envelope>";
}
size_t HandedBack(size_t length) { return kReferences * (length + 1); }

// The length whose reads hand back `over` bytes beyond the budget: each character more adds
// 4 bytes to the budget and 5 to what the reads hand back, so the gap closes by one.
size_t LengthOver(size_t over) {
    const size_t start = 1 << 20;  // the budget still ahead of the reads
    return start + (HandBackBudget(SharedString(start)) - HandedBack(start)) + over;
}

TEST(ReplyCapsEdge, HandBackBudgetIsReachedExactlyAndNotPassed) {
    for (size_t over : {0, 1}) {
        SCOPED_TRACE(over ? "one byte over the budget" : "exactly the budget");
        const size_t length = LengthOver(over);
        const std::string text = SharedString(length);
        ASSERT_EQ(HandedBack(length), HandBackBudget(text) + over);
        auto reply = Parse(PROVIDER_FLAT_ENCODED, text);
        ASSERT_EQ(reply->CheckMessage("r", nullptr), 0);
        for (int read = 1; read <= kReferences; ++read) {
            char* value = reply->Results().ReadString(nullptr, nullptr);
            const bool last = read == kReferences;
            if (last && over) {
                EXPECT_EQ(value, nullptr) << "the read that passes the budget fails";
                EXPECT_NE(reply->Results().ReadStatus(), 0);
                EXPECT_NE(reply->FailureReason().find("more memory or time than its size allows"), std::string::npos)
                    << reply->FailureReason();
            } else {
                ASSERT_NE(value, nullptr) << "read " << read << ": " << reply->FailureReason();
                EXPECT_EQ(std::strlen(value), length);
                EXPECT_EQ(reply->Results().ReadStatus(), 0) << reply->FailureReason();
            }
            std::free(value);
        }
    }
}

}  // namespace
}  // namespace velt
