// References that lead back to a record being read are refused when they first close the
// circle, not once the nesting cap is met; a chain without a circle is read as deep as the
// cap. The record callbacks tell how far the reader went.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <velt/FlatBinding.h>
#include "Envelopes.h"
#include "message/Reply.h"

namespace velt {
namespace {

int g_made = 0, g_read = 0;

void* NewLink(void*, bool, int32_t) {
    ++g_made;
    return std::calloc(1, sizeof(void*));
}
void FreeLink(void* link, bool, int32_t) {
    if (!link) return;
    FreeLink(*static_cast<void**>(link), false, 0);
    std::free(link);
}
// A record whose member "next" is the next record of the chain, or nil at its end.
int32_t ReadLink(void* link, void* reader) {
    ++g_read;
    FlatReader* r = static_cast<FlatReader*>(reader);
    *static_cast<void**>(link) =
        r->table->ReadObject(r->instance, reinterpret_cast<void*>(&ReadLink), reinterpret_cast<void*>(&NewLink),
                             reinterpret_cast<void*>(&FreeLink), "next", nullptr);
    return r->table->ReadStatus(r->instance);
}

// Records l0 .. l<count-1>, each referring to the next; the last to `last` ("#l0" closes a
// circle of all of them, "" ends the chain with nil).
std::string Chain(int count, const std::string& last) {
    std::string records;
    for (int i = 0; i < count; ++i) {
        const std::string next = i + 1 < count ? "#l" + std::to_string(i + 1) : last;
        records += "<x id='l" + std::to_string(i) + "'>" +
                   (next.empty() ? "<next xsi:nil='true'/>" : "<next href='" + next + "'/>") + "</x>";
    }
    return test::Envelope("<m:r xmlns:m='urn:m'><return href='#l0'/></m:r>" + records);
}

TEST(RecordCycle, ACircleIsRefusedWhereItCloses) {
    struct Case {
        const char* what;
        std::string reply;
        int reads;  // each record of the circle once
        bool ok;
    };
    const Case cases[] = {
        {"a record referring to itself", Chain(1, "#l0"), 1, false},
        {"two records referring to each other", Chain(2, "#l0"), 2, false},
        {"a circle of five", Chain(5, "#l0"), 5, false},
        {"a circle closing at its second record", Chain(3, "#l1"), 3, false},
        {"a chain of five without a circle", Chain(5, ""), 5, true},
        // Records reached through references nest as deep as elements may, and no deeper.
        {"a chain of 256", Chain(256, ""), 256, true},
        {"a chain of 257", Chain(257, ""), 256, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_made = g_read = 0;
        auto reply = Reply::Parse(PROVIDER_FLAT_ENCODED, c.reply.data(), c.reply.size());
        ASSERT_EQ(reply->CheckMessage("r", nullptr), 0);
        void* chain = reply->Results().ReadObject(reinterpret_cast<void*>(&ReadLink), reinterpret_cast<void*>(&NewLink),
                                                  reinterpret_cast<void*>(&FreeLink), nullptr, nullptr);
        EXPECT_EQ(chain != nullptr, c.ok);
        EXPECT_EQ(reply->Results().ReadStatus() == 0, c.ok) << reply->FailureReason();
        EXPECT_EQ(g_read, c.reads);
        // The record that would close the circle may be made before it is refused.
        EXPECT_LE(g_made, c.reads + 1);
        if (!c.ok) {
            EXPECT_NE(reply->FailureReason().find("is part of a reference cycle, nested too deep"), std::string::npos)
                << reply->FailureReason();
        }
        FreeLink(chain, false, 0);
    }
}

}  // namespace
}  // namespace velt
