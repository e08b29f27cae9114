// A scripted stand-in for an outside UCI engine, for the match tool's tests. It answers
// each "go" with the next move of its script (from the start again after "ucinewgame"),
// whether legal or not, and can be told to exit or fall silent at a given "go".
//   fake_uci [--moves "m1 m2 ..."] [--die-at N] [--silent-at N] [--log FILE]
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> script;
    int dieAt = 0, silentAt = 0;
    std::ofstream log;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const std::string value = argv[i + 1];
        if (arg == "--moves") {
            std::istringstream words(value);
            for (std::string m; words >> m;) script.push_back(m);
        } else if (arg == "--die-at") {
            dieAt = std::atoi(value.c_str());
        } else if (arg == "--silent-at") {
            silentAt = std::atoi(value.c_str());
        } else if (arg == "--log") {
            log.open(value, std::ios::app);
        }
    }

    std::size_t next = 0;
    int goes = 0;
    bool silent = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (log.is_open()) log << line << std::endl;
        if (silent) continue;
        if (line == "uci") {
            std::cout << "id name fake\nuciok" << std::endl;
        } else if (line == "isready") {
            std::cout << "readyok" << std::endl;
        } else if (line == "ucinewgame") {
            next = 0;
        } else if (line.rfind("go", 0) == 0) {
            ++goes;
            if (goes == dieAt) return 3;
            if (goes == silentAt) {
                silent = true;
                continue;
            }
            std::cout << "info depth 1 score cp 0" << std::endl;
            std::cout << "bestmove " << (next < script.size() ? script[next++] : "0000")
                      << std::endl;
        } else if (line == "quit") {
            return 0;
        }
    }
    return 0;
}
