// The upload agent as the application starts it, for the tests that need a real agent process.
#include <string_view>

#include "upload/UploadAgent.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--upload-agent") {
        return ruzovired::runUploadAgent();
    }
    return 2;
}
