/*
 * Parses the options, then runs the client or exits with the parser's status.
 */
#include <cstdio>

#include "apps/client/client_app.h"

int main(int argc, char** argv) {
    int exitCode = 0;
    auto options = client::ParseOptions(argc, argv, exitCode);
    if (!options)
        return exitCode;
    return client::RunClient(*options, stdout);
}
