/*
 * Holds the fixed table of clients and derives the matrix rows from it, each built on first use
 * and kept for the life of the program, so references to them stay valid. Both walk the clients
 * and their operations in the same order, which is what makes firstRow plus an operation's
 * position an index into Rows().
 */
#include "ClientTable.h"

namespace interop {

const std::vector<ClientInfo>& Clients() {
    static const std::vector<ClientInfo> clients = [] {
        std::vector<ClientInfo> table{
            {"echocore",
             "baseDL",
             false,
             {"echoString", "echoStringArray", "echoInteger", "echoIntegerArray", "echoFloat", "echoFloatArray",
              "echoStruct", "echoStructArray", "echoVoid", "echoBase64", "echoDate", "echoHexBinary", "echoDecimal",
              "echoBoolean"}},
            {"echonest",
             "groupBDL",
             false,
             {"echoNestedArray", "echoNestedStruct", "echoSimpleTypesAsStruct", "echoStructAsSimpleTypes"}},
            {"echoflat",
             "cgroupB",
             true,
             {"echoNestedArray", "echoNestedStruct", "echoSimpleTypesAsStruct", "echoStructAsSimpleTypes"}},
        };
        // Running sum of the operation counts: with 14, 4 and 4 operations the clients start at
        // rows 0, 14 and 18, and 22 rows result.
        size_t row = 0;
        for (ClientInfo& client : table) {
            client.firstRow = row;
            row += client.operations.size();
        }
        return table;
    }();
    return clients;
}

// The match is exact, case included.
int ClientIndex(const std::string& word) {
    const std::vector<ClientInfo>& clients = Clients();
    for (size_t i = 0; i < clients.size(); ++i)
        if (word == clients[i].name || word == clients[i].service) return static_cast<int>(i);
    return -1;
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> table;
        for (size_t c = 0; c < Clients().size(); ++c)
            for (const std::string& operation : Clients()[c].operations)
                table.push_back({c, operation, Clients()[c].name + " " + operation});
        return table;
    }();
    return rows;
}

}  // namespace interop
