// The three clients velt-interop runs: each one's program, the service it calls and the
// operations it calls, in order; and the rows of the matrix, every client's operations in
// the order of the clients.
#pragma once

#include <string>
#include <vector>

namespace interop {

struct ClientInfo {
    std::string name;     // "echocore", the program
    std::string service;  // "baseDL", the last part of its endpoint path
    bool encoded;         // rpc/encoded, else document/literal
    std::vector<std::string> operations;
    size_t firstRow = 0;  // of its first operation in the matrix
};

const std::vector<ClientInfo>& Clients();

// The index in Clients() of the client named `word` by its program or its service; -1 for
// none.
int ClientIndex(const std::string& word);

struct Row {
    size_t client;  // by the index of Clients()
    std::string operation;
    std::string name;  // "echocore echoString"
};

// 22 rows: every operation of every client.
const std::vector<Row>& Rows();

}  // namespace interop
