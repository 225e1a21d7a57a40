/*
 * Turns lines of three words into indices of the matrix's cells, then sets a flag on those cells.
 * Each name is looked up within the one before it: the server among the endpoints, the service
 * among those the server runs, the operation among the service's own. The first line that does not
 * fit ends the parse, with the places of earlier lines left in `known`.
 */
#include "KnownFailures.h"

#include <algorithm>
#include <sstream>

namespace interop {

bool ParseKnownFailures(const std::string& text, const Matrix& matrix, std::vector<Place>& known, std::string& error) {
    int number = 0;
    for (const std::string& line : ListLines(text)) {
        // Counted before blank lines are skipped, so that the number in a message is the line's
        // place in the file.
        ++number;
        std::istringstream words(WithoutComment(line));
        std::string server, service, operation, extra;
        if (!(words >> server)) continue;
        auto refuse = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why + " (expected SERVER SERVICE OPERATION)";
            return false;
        };
        if (!(words >> service >> operation) || (words >> extra)) return refuse("not three words");
        const auto endpoint = std::find_if(matrix.endpoints.begin(), matrix.endpoints.end(),
                                           [&](const Endpoint& e) { return e.name == server; });
        if (endpoint == matrix.endpoints.end()) return refuse("no server \"" + server + "\" in the endpoints file");
        const int client = ClientIndex(service);
        // The sign is tested first, as a negative index cast to size_t would reach far outside
        // `runs`.
        if (client < 0 || !endpoint->runs[static_cast<size_t>(client)])
            return refuse("the server " + server + " lists no service \"" + service + "\"");
        const ClientInfo& info = Clients()[static_cast<size_t>(client)];
        const auto at = std::find(info.operations.begin(), info.operations.end(), operation);
        if (at == info.operations.end())
            return refuse("the service " + info.service + " has no operation \"" + operation + "\"");
        // The row is the service's first row plus the operation's position: with firstRow 5, its
        // third operation is row 7. A line given twice adds its place twice, which only sets the
        // same flag again.
        known.push_back({static_cast<size_t>(endpoint - matrix.endpoints.begin()),
                         info.firstRow + static_cast<size_t>(at - info.operations.begin())});
    }
    return true;
}

void MarkExpected(Matrix& matrix, const std::vector<Place>& known) {
    for (const Place& place : known) matrix.cells[place.endpoint][place.row].expected = true;
}

}  // namespace interop
