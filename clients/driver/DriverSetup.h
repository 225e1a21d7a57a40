// The start and the end that the three test drivers share.
#pragma once

struct DriverTarget {
    const char* host;
    const char* port;
    // The endpoint URL, or the empty text when host and port do not fit: a call to a
    // truncated URL could reach another server, so none is made and every call fails.
    char url[256];
};

// Takes host and port from the command line (exactly two arguments, else both defaults),
// prints the usage and target lines and formats `urlFormat` ("http://%s:%s/...") with them.
// `--help` alone prints what the client does (it calls `operations`) and exits.
DriverTarget SetUpDriver(int argc, char** argv, const char* urlFormat, const char* operations);

// Waits for one character on standard input; end of input ends the wait too.
void WaitForKey();
