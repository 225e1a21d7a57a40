// Feeds arbitrary reply bodies through the reply reader of both styles, the way the
// clients read: the envelope check, every kind of value, basic arrays of every type, and
// records (nested, in arrays, through ReadObject) by callbacks of this file, handed the
// object reader in the literal style and the flat reader in the encoded style. Everything
// the reader hands out is released as its owner would, so that leaks show.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include <velt/FlatBinding.h>
#include "SoapNamespaces.h"
#include "message/Reply.h"

namespace {

using velt::kOperationsNs;
using velt::kTypesNs;

// Names the reads cycle through; the dictionary holds them too.
const char* const kNames[] = {nullptr,     "return",   "varString", "varInt",       "varFloat",
                              "varStruct", "varArray", "item",      "structReturn", "String"};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

void Release(char* text) { std::free(text); }
void Release(xsd__hexBinary value) { std::free(value.data); }
void Release(xsd__base64Binary value) { std::free(value.data); }
template <class Value>
void Release(const Value&) {}

// The owned parts of a basic array's elements.
void ReleaseElements(const Velt_Array& array, XSDTYPETag type) {
    if (!array.elements) return;
    for (int32_t i = 0; i < array.count; ++i) {
        switch (type) {
            case SCHEMA_STRING:
            case SCHEMA_ANYURI:
            case SCHEMA_QNAME:
                std::free(static_cast<char**>(array.elements)[i]);
                break;
            case SCHEMA_HEXBINARY:
                std::free(static_cast<xsd__hexBinary*>(array.elements)[i].data);
                break;
            case SCHEMA_BASE64BINARY:
                std::free(static_cast<xsd__base64Binary*>(array.elements)[i].data);
                break;
            default:
                break;
        }
    }
}

const XSDTYPETag kTypes[] = {
    SCHEMA_INT,          SCHEMA_FLOAT,    SCHEMA_STRING,      SCHEMA_LONG,          SCHEMA_SHORT,        SCHEMA_BYTE,
    SCHEMA_UNSIGNEDLONG, SCHEMA_BOOLEAN,  SCHEMA_UNSIGNEDINT, SCHEMA_UNSIGNEDSHORT, SCHEMA_UNSIGNEDBYTE, SCHEMA_DOUBLE,
    SCHEMA_DECIMAL,      SCHEMA_DURATION, SCHEMA_DATETIME,    SCHEMA_TIME,          SCHEMA_DATE,         SCHEMA_INTEGER,
    SCHEMA_ANYURI,       SCHEMA_QNAME,    SCHEMA_HEXBINARY,   SCHEMA_BASE64BINARY};

// A record with every shape a client record has: simple members, a string array, one
// nested record and an array of records. `Flat` says which reader fills it, and so how
// its string array block was allocated (malloc in the flat form, new[] in the object form).
template <bool Flat>
struct Record {
    char* text = nullptr;
    int32_t number = 0;
    float real = 0;
    Velt_Array strings{nullptr, 0};
    Record* nested = nullptr;
    Velt_Array records{nullptr, 0};

    ~Record();
};

template <bool Flat>
void* NewRecord(void*, bool array, int32_t count) {
    if (array && count > 0) return new Record<Flat>[count];
    return new Record<Flat>;
}

template <bool Flat>
void FreeRecord(void* record, bool array, int32_t) {
    if (array) {
        delete[] static_cast<Record<Flat>*>(record);
    } else {
        delete static_cast<Record<Flat>*>(record);
    }
}

template <bool Flat>
int32_t SizeofRecord() {
    return sizeof(Record<Flat>);
}

template <bool Flat>
Record<Flat>::~Record() {
    std::free(text);
    ReleaseElements(strings, SCHEMA_STRING);
    if (Flat) {
        std::free(strings.elements);
    } else {
        delete[] static_cast<char**>(strings.elements);
    }
    delete nested;
    FreeRecord<Flat>(records.elements, true, records.count);
}

// The object form: what the literal style hands a read callback.
int32_t ReadObjectRecord(void* target, void* reader) {
    auto* record = static_cast<Record<false>*>(target);
    auto* in = static_cast<MessageReader*>(reader);
    record->text = in->ReadString("varString", nullptr);
    record->number = in->ReadInt("varInt", nullptr);
    record->real = in->ReadFloat("varFloat", nullptr);
    record->strings = in->ReadBasicArray(SCHEMA_STRING, "varArray", nullptr);
    in->HasElement("varStruct", kTypesNs);
    record->nested = static_cast<Record<false>*>(
        in->ReadObject(reinterpret_cast<void*>(&ReadObjectRecord), reinterpret_cast<void*>(&NewRecord<false>),
                       reinterpret_cast<void*>(&FreeRecord<false>), "varStruct", kTypesNs));
    record->records = in->ReadCmplxArray(
        reinterpret_cast<void*>(&ReadObjectRecord), reinterpret_cast<void*>(&NewRecord<false>),
        reinterpret_cast<void*>(&FreeRecord<false>), reinterpret_cast<void*>(&SizeofRecord<false>), "item", nullptr);
    return in->ReadStatus();
}

// The flat form: what the encoded style hands a read callback; members by position.
int32_t ReadFlatRecord(void* target, void* reader) {
    auto* record = static_cast<Record<true>*>(target);
    auto* in = static_cast<FlatReader*>(reader);
    const ReaderFunctions& table = *in->table;
    record->text = table.ReadString(in->instance, nullptr, nullptr);
    record->number = table.ReadInt(in->instance, nullptr, nullptr);
    record->real = table.ReadFloat(in->instance, nullptr, nullptr);
    record->strings = table.ReadBasicArray(in->instance, SCHEMA_STRING, nullptr, nullptr);
    table.HasElement(in->instance, "SOAPStruct", kTypesNs);
    record->nested = static_cast<Record<true>*>(table.ReadObject(
        in->instance, reinterpret_cast<void*>(&ReadFlatRecord), reinterpret_cast<void*>(&NewRecord<true>),
        reinterpret_cast<void*>(&FreeRecord<true>), "SOAPStruct", kTypesNs));
    record->records = table.ReadCmplxArray(
        in->instance, reinterpret_cast<void*>(&ReadFlatRecord), reinterpret_cast<void*>(&NewRecord<true>),
        reinterpret_cast<void*>(&FreeRecord<true>), reinterpret_cast<void*>(&SizeofRecord<true>), nullptr, nullptr);
    return table.ReadStatus(in->instance);
}

template <bool Flat>
void ReadRecords(MessageReader& results, void* readFn, const char* name, const char* ns) {
    FreeRecord<Flat>(results.ReadObject(readFn, reinterpret_cast<void*>(&NewRecord<Flat>),
                                        reinterpret_cast<void*>(&FreeRecord<Flat>), name, ns),
                     false, 0);
    const Velt_Array array = results.ReadCmplxArray(readFn, reinterpret_cast<void*>(&NewRecord<Flat>),
                                                    reinterpret_cast<void*>(&FreeRecord<Flat>),
                                                    reinterpret_cast<void*>(&SizeofRecord<Flat>), name, ns);
    FreeRecord<Flat>(array.elements, true, array.count);
}

std::unique_ptr<velt::Reply> Parsed(PROVIDERTYPE style, const char* data, size_t size) {
    std::unique_ptr<velt::Reply> reply = velt::Reply::Parse(style, data, size);
    reply->IsEnvelope();
    reply->IsFault();
    reply->CheckMessage("echoStructResponse", kOperationsNs);
    reply->CheckMessage("echoNestedStructResponse", "");
    reply->CheckMessage(nullptr, nullptr);
    return reply;
}

// Records first, on a reply of their own: a read error is sticky for the rest of a reply,
// and a record read after one fails at once.
void ReadResultRecords(PROVIDERTYPE style, const char* data, size_t size) {
    std::unique_ptr<velt::Reply> reply = Parsed(style, data, size);
    MessageReader& results = reply->Results();
    if (style == PROVIDER_FLAT_ENCODED) {
        ReadRecords<true>(results, reinterpret_cast<void*>(&ReadFlatRecord), nullptr, nullptr);
        ReadRecords<true>(results, reinterpret_cast<void*>(&ReadFlatRecord), "return", kTypesNs);
    } else {
        ReadRecords<false>(results, reinterpret_cast<void*>(&ReadObjectRecord), "structReturn", "");
        ReadRecords<false>(results, reinterpret_cast<void*>(&ReadObjectRecord), "outputStruct", kTypesNs);
    }
    results.ReadStatus();
}

// Every kind of value, as element and as attribute, and basic arrays of every type.
void ReadResultValues(PROVIDERTYPE style, const char* data, size_t size) {
    std::unique_ptr<velt::Reply> reply = Parsed(style, data, size);
    MessageReader& results = reply->Results();
    size_t next = 0;
    auto name = [&next] { return kNames[next++ % kNameCount]; };
#define VELT_FUZZ_READ(X, Kind, Result)                      \
    Release(results.Read##Kind(name(), nullptr));            \
    Release(results.ReadAttributeAs##Kind(name(), nullptr)); \
    results.HasElement(name(), kTypesNs);
    VELT_VALUE_KINDS(VELT_FUZZ_READ, )
#undef VELT_FUZZ_READ

    for (XSDTYPETag type : kTypes) {
        const Velt_Array array = results.ReadBasicArray(type, name(), nullptr);
        ReleaseElements(array, type);
        std::free(array.elements);  // the results reader hands out malloc'd blocks
    }
    results.ReadStatus();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* body = reinterpret_cast<const char*>(data);
    for (PROVIDERTYPE style : {PROVIDER_OBJECT_LITERAL, PROVIDER_FLAT_ENCODED}) {
        ReadResultRecords(style, body, size);
        ReadResultValues(style, body, size);
    }
    return 0;
}
